#include "platform/core/SetupCrew.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace racer {

struct SetupCrew::Task {
    enum class State { Waiting, Running, Done };
    std::function<void()> work;
    State state = State::Waiting;  // under the crew's lock
    std::exception_ptr failure;    // written by whoever runs it, read after Done
};

int SetupCrew::HandsHere() {
    // Asked once: the count is read from the system at each call.
    static const int hands = [] {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        // Unknown (0): assume two cores, so one hand.
        return std::clamp((cores == 0 ? 2 : cores) - 1, 0, kMostHands);
    }();
    return hands;
}

SetupCrew::SetupCrew(int hands) : size(std::max(0, hands)) {
    this->hands.reserve(static_cast<std::size_t>(size));  // a hand never grows the list as it starts another
}

SetupCrew::~SetupCrew() {
    std::unique_lock<std::mutex> hold(lock);
    closing = true;
    // A hand may be starting the next one: wait until every started thread is in the list.
    finished.wait(hold, [this] { return static_cast<int>(hands.size()) == starting; });
    hold.unlock();
    wake.notify_all();
    for (std::thread& hand : hands) hand.join();
}

int SetupCrew::Started() const {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<int>(hands.size());
}

void SetupCrew::Warm() {
    std::unique_lock<std::mutex> hold(lock);
    if (size == 0 || fanOut || unavailable) return;
    fanOut = true;
    if (starting > 0) return;
    starting = 1;
    hold.unlock();
    StartCounted();
}

SetupCrew::Ticket SetupCrew::Post(std::function<void()>& work) {
    std::unique_lock<std::mutex> hold(lock);
    if (size == 0 || (unavailable && hands.empty())) return nullptr;
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    queue.push_back(task);
    // No hand free (and none on its way): one more, started here. A warmed crew starts its own.
    const bool another = !fanOut && idle == 0 && starting < size && !unavailable &&
                         starting == static_cast<int>(hands.size());
    if (another) ++starting;
    hold.unlock();
    if (!another) {
        wake.notify_one();
        return task;
    }
    if (StartCounted()) return task;
    hold.lock();
    if (!hands.empty()) return task;  // the others will take it
    // No thread at all: the work goes back to the caller (another thread may have queued since).
    queue.erase(std::find(queue.begin(), queue.end(), task));
    work = std::move(task->work);
    return nullptr;
}

std::exception_ptr SetupCrew::Wait(const Ticket& task) {
    std::unique_lock<std::mutex> hold(lock);
    if (task->state == Task::State::Waiting) {
        queue.erase(std::find(queue.begin(), queue.end(), task));
        RunTaken(*task, hold);
        return task->failure;
    }
    finished.wait(hold, [&task] { return task->state == Task::State::Done; });
    return task->failure;
}

bool SetupCrew::StartHand() {
    try {
        std::thread hand([this] { Hand(); });
        {
            std::lock_guard<std::mutex> hold(lock);
            hands.push_back(std::move(hand));
        }
        finished.notify_all();
        return true;
    } catch (const std::system_error&) {
        return false;  // no thread to be had (a limit on threads)
    }
}

bool SetupCrew::StartCounted() {
    if (StartHand()) return true;
    {
        std::lock_guard<std::mutex> hold(lock);
        --starting;
        unavailable = true;
    }
    finished.notify_all();
    return false;
}

void SetupCrew::Hand() {
    // Warmed: two more each, before any work, so the crew is up after a few thread starts'
    // time, not after as many of them as it has hands.
    for (int k = 0; k < 2; ++k) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!fanOut || closing || unavailable || starting >= size) break;
            ++starting;
        }
        if (!StartCounted()) break;
    }
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        ++idle;
        wake.wait(hold, [this] { return closing || !queue.empty(); });
        --idle;
        if (queue.empty()) return;  // closing, and nothing left to do
        Ticket task = std::move(queue.front());
        queue.pop_front();
        RunTaken(*task, hold);
    }
}

void SetupCrew::RunTaken(Task& task, std::unique_lock<std::mutex>& hold) {
    task.state = Task::State::Running;
    hold.unlock();
    Run(task);
    hold.lock();
    task.state = Task::State::Done;
    finished.notify_all();
}

void SetupCrew::Run(Task& task) {
    try {
        task.work();
    } catch (...) {
        task.failure = std::current_exception();
    }
    task.work = nullptr;  // what the work owned is let go here, on the thread that ran it
}

}  // namespace racer
