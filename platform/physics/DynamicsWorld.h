#pragma once
// Bullet's discrete dynamics world without its per-step walks over every collision object.
// Internal to the physics layer.
//
// A race scene holds hundreds of static colliders (a circuit's barriers) and a few cars.
// Bullet visits every collision object each step to refresh bounds, to save kinematic state and
// to build simulation islands, although static objects never move by themselves and our bodies
// never sleep. This world keeps its own list of rigid bodies and walks only that:
//   - bounds: only the bodies' are refreshed each step; a static object's bounds are set when
//     it is added and refreshed by whoever moves it (updateSingleAabb);
//   - kinematic state: saved for the kinematic bodies only;
//   - islands: none; the solver takes every dynamic body and every contact manifold that needs
//     a response as one group, as Bullet does with islands switched off;
//   - no predicted end-of-step poses before collision detection: only continuous collision and
//     motion states read them, and neither is used (integration predicts the pose again);
//   - no swept bounds and no predictive contacts for bodies without a continuous-collision
//     motion threshold (none has one): Bullet's would be the same box and an unread pose.
// Deactivation is never used (every body is DISABLE_DEACTIVATION), nor are joints; joints added
// anyway are solved in the same group.
#include <btBulletDynamicsCommon.h>

namespace racer {

ATTRIBUTE_ALIGNED16(class) DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    /// Does not own its parts, as btDiscreteDynamicsWorld.
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* configuration);

    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void updateAabbs() override;
    void solveConstraints(btContactSolverInfo& info) override;

    /// Rigid bodies in the world, dynamic and kinematic.
    int RigidBodyCount() const { return rigidBodies.size(); }

protected:
    void saveKinematicState(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;

private:
    void Track(btRigidBody* body);
    btAlignedObjectArray<btRigidBody*> rigidBodies;
    btAlignedObjectArray<btCollisionObject*> solverBodies;    // scratch, kept between steps
    btAlignedObjectArray<btPersistentManifold*> solverManifolds;  // scratch
};

}  // namespace racer
