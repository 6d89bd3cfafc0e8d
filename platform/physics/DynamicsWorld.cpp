#include "platform/physics/DynamicsWorld.h"

namespace racer {

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
    // Nothing else refreshes static bounds each step; say so to Bullet too.
    setForceUpdateAllAabbs(false);
}

void DynamicsWorld::Track(btRigidBody* body) {
    if (rigidBodies.findLinearSearch(body) == rigidBodies.size()) rigidBodies.push_back(body);
}

void DynamicsWorld::addRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::addRigidBody(body);
    Track(body);
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    Track(body);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
    rigidBodies.remove(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
    if (btRigidBody* body = btRigidBody::upcast(object)) rigidBodies.remove(body);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void DynamicsWorld::updateAabbs() {
    // With continuous collision on, Bullet grows a moving body's bounds by its box at its
    // interpolation pose. Here that pose is always the pose now (integration and teleports set
    // both, and predictUnconstraintMotion below does not predict it), so for a body without a
    // motion threshold the growth is the same box again, merged into itself: a second bounds
    // pass over its compound for nothing. Bodies with a threshold keep Bullet's way.
    btDispatcherInfo& info = getDispatchInfo();
    const bool continuous = info.m_useContinuous;
    for (int i = 0; i < rigidBodies.size(); ++i) {
        btRigidBody* body = rigidBodies[i];
        if (!body->isActive()) continue;
        info.m_useContinuous = continuous && body->getCcdSquareMotionThreshold() != btScalar(0);
        updateSingleAabb(body);
    }
    info.m_useContinuous = continuous;
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < rigidBodies.size(); ++i) {
        btRigidBody* body = rigidBodies[i];
        if (body->isKinematicObject() && body->getActivationState() != ISLAND_SLEEPING) body->saveKinematicState(timeStep);
    }
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    // Bullet's own also stores each body's predicted pose as its interpolation pose, which only
    // continuous collision (no body has a motion threshold) and motion states (none) read; the
    // bounds then stay those of the pose now, where the contacts are found.
    // Drag is the world's own (PhysicsWorld::Step): Bullet's damping stays 0, and then its
    // damping multiplies each velocity by pow(1 - 0, dt), exactly 1 (its extra damping is off
    // in every body's construction info, and Bullet has no setter for it).
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        if (body->getLinearDamping() != btScalar(0) || body->getAngularDamping() != btScalar(0))
            body->applyDamping(timeStep);
    }
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    // Bullet's own predicts each body's end-of-step pose only to compare its motion with the
    // body's continuous-collision threshold; with no threshold set, the prediction is thrown
    // away unread and all that is left is the hit fraction it resets.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0)) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
    }
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(btScalar(1));
}

void DynamicsWorld::calculateSimulationIslands() {
    // On purpose empty: islands only group bodies for sleeping and for the solver, and
    // solveConstraints below takes all bodies at once.
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    // The dynamic bodies (each gets its outside forces inside the solver, contacts or not) and the
    // manifolds Bullet's island pass would keep: those between objects that respond to contact.
    solverBodies.resize(0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) solverBodies.push_back(m_nonStaticRigidBodies[i]);
    solverManifolds.resize(0);
    btDispatcher* dispatcher = getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (dispatcher->needsResponse(m->getBody0(), m->getBody1())) solverManifolds.push_back(m);
    }
    btCollisionObject** bodies = solverBodies.size() ? &solverBodies[0] : nullptr;
    btPersistentManifold** manifolds = solverManifolds.size() ? &solverManifolds[0] : nullptr;
    btTypedConstraint** constraints = m_constraints.size() ? &m_constraints[0] : nullptr;
    m_constraintSolver->prepareSolve(solverBodies.size(), solverManifolds.size());
    m_constraintSolver->solveGroup(bodies, solverBodies.size(), manifolds, solverManifolds.size(), constraints,
                                   m_constraints.size(), info, m_debugDrawer, getDispatcher());
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

}  // namespace racer
