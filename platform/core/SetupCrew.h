#pragma once
// The threads that set-up work runs on: the engine's crew, which the physics worlds of its scenes
// give their meshes' trees and grids and their feeds of barriers (platform/physics/SetupJobs.h,
// SetupFeed.h).
//
// Starting a thread costs 50 to 150 us on the machines we measure on, more while other threads
// are faulting pages in (as set-up threads are), and a circuit's set-up runs seven tasks at
// once: started when the work comes, the threads made the world's thread wait. So the game warms
// its crew at launch (Warm), while it reads its saved state and its first scene: the caller
// starts one hand, each hand starts two more before it takes any work, up to the crew's size,
// and the hands are waiting when the first circuit is set up. A crew that was not warmed (a
// world on its own, in a test or a benchmark) starts a hand in Post whenever none is free, so
// that it never grows after its work was handed out. Tasks wait in order for the first free
// hand.
//
// Waiting for a task that no hand has taken yet runs it on the waiting thread instead, so a crew
// smaller than the work (a two-core machine) cannot stall: a feed's task holds its hand until
// the feed is closed, and whoever waits behind it does the waiting task itself.
//
// The hands live as long as the crew. Its destruction lets them finish what is still queued,
// waits for them and joins them all; no thread outlives the crew, and a crew that was never
// given a task starts none.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace racer {

class SetupCrew {
public:
    /// At most this many hands, whatever the machine (a circuit's set-up has seven tasks).
    static constexpr int kMostHands = 7;
    /// Hands worth having here: one fewer than the cores, at most kMostHands (none with one core).
    static int HandsHere();

    /// `hands`: the most threads it will start (0: none; every Post then declines).
    explicit SetupCrew(int hands = HandsHere());
    ~SetupCrew();
    SetupCrew(const SetupCrew&) = delete;
    SetupCrew& operator=(const SetupCrew&) = delete;

    struct Task;
    using Ticket = std::shared_ptr<Task>;

    /// Starts the hands now, so that the first tasks find them waiting (the game does at launch).
    /// Does nothing once started, or with no hands.
    void Warm();
    /// Queues `work` for the first free hand and returns its ticket; null, with `work` left as
    /// it was, when no thread can be had (the caller then works in place).
    Ticket Post(std::function<void()>& work);
    /// Returns once the task has run: at once if it had, after running it here if no hand had
    /// taken it yet, else when its hand is done. Gives what its work threw (null if nothing).
    std::exception_ptr Wait(const Ticket& task);

    /// Whether it may start threads at all (a size above 0).
    bool Helps() const { return size > 0; }
    /// Threads started so far (for tests).
    int Started() const;

private:
    bool StartHand();
    /// StartHand for a hand `starting` already counts; on failure takes it back, and the crew
    /// starts no more.
    bool StartCounted();
    void Hand();
    /// Runs a task just taken off the queue, without the lock (`hold` is held before and after).
    void RunTaken(Task& task, std::unique_lock<std::mutex>& hold);
    static void Run(Task& task);

    const int size;
    mutable std::mutex lock;
    std::condition_variable wake;      // hands: a task queued, or closing
    std::condition_variable finished;  // waiters: a task done, or a hand started
    std::deque<Ticket> queue;          // under lock
    std::vector<std::thread> hands;    // under lock
    int starting = 0;                  // under lock: hands started or being started
    int idle = 0;                      // under lock: hands waiting for a task
    bool fanOut = false;               // under lock: warmed, hands start hands
    bool unavailable = false;          // under lock: a hand could not be started
    bool closing = false;              // under lock
};

}  // namespace racer
