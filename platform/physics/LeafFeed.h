#pragma once
// Leaves of a static ray-cast tree inserted on a thread of their own while the scene is still
// being set up. Internal to the physics layer.
//
// A circuit's barriers become active one after another, some nine hundred of them, each made
// into a Bullet object and a leaf of our tree of static solids. Inserting a leaf walks down a
// tree that grows along the circuit, about as long as making the Bullet object; the feed lets a
// worker do the walks while the world's thread goes on with the next barrier. The worker inserts
// the leaves in the order they were handed over, so the tree is the very tree that inserting
// them in place would make.
//
// The world's thread hands leaves over with Push and must not touch the tree until Finish has
// returned; Finish waits for the worker, joins it and gives back the leaves in the order they
// were pushed. Nothing else of the tree's owner is shared with the worker. A feed that cannot
// start its thread says so in its constructor (Started() is false) and is not to be used.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace racer {

class WorldCollider;

class LeafFeed {
public:
    struct Item {
        WorldCollider* collider;
        btVector3 min, max;          // the leaf's box
        btDbvtNode* leaf = nullptr;  // set by the worker
    };
    /// Called on the worker for each item in turn; returns the leaf it inserted.
    using Insert = std::function<btDbvtNode*(const Item&)>;

    /// Starts the worker; check Started().
    explicit LeafFeed(Insert insert);
    /// Joins the worker if Finish was not called (what it inserted is then dropped on the floor:
    /// the tree's owner is going).
    ~LeafFeed();
    LeafFeed(const LeafFeed&) = delete;
    LeafFeed& operator=(const LeafFeed&) = delete;

    /// Whether the worker runs (false: no thread could be had).
    bool Started() const { return worker.joinable(); }
    /// Hands a leaf to the worker (the world's thread; allocates as the queue grows).
    void Push(const Item& item);
    /// Waits until every pushed item was inserted, joins the worker and returns the items in
    /// push order, their leaves set. Rethrows what an insert threw.
    std::vector<Item> Finish();

private:
    void Run();

    // The worker sleeps until this many items wait, or until Finish: a wake-up costs the
    // world's thread a system call, a batch of inserts costs it nothing.
    static constexpr std::size_t kWakeBatch = 64;

    Insert insert;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Item> incoming;   // under lock
    bool closing = false;         // under lock
    bool sleeping = false;        // under lock
    std::vector<Item> inserted;   // the worker's until it was joined
    std::exception_ptr failure;   // the worker's until it was joined
    std::thread worker;
};

}  // namespace racer
