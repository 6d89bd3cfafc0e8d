#pragma once
// Hands the newest value from one writer thread to one reader thread without locks or
// allocation (a triple buffer): the writer fills Back() and Publish()es it, the reader takes
// Read(), which is the latest published value or, if none is new, the one it had. Neither side
// ever waits for the other, so the audio callback can read the mixer's voices while the main
// thread writes the next frame's.
#include <atomic>
#include <cstdint>

namespace racer {

template <typename T>
class LatestValue {
public:
    /// The slot the writer fills; only the writer touches it until Publish().
    T& Back() { return slots[back]; }
    /// Makes Back() the latest value and gives the writer a free slot (its content is stale).
    void Publish() { back = middle.exchange(back | kFresh, std::memory_order_acq_rel) & kIndexMask; }
    /// The latest published value (reader only); stays valid until the next Read().
    const T& Read() {
        if (middle.load(std::memory_order_relaxed) & kFresh)
            front = middle.exchange(front, std::memory_order_acq_rel) & kIndexMask;
        return slots[front];
    }

private:
    static constexpr std::uint8_t kIndexMask = 3;
    static constexpr std::uint8_t kFresh = 4;  // set while the middle slot holds an unread value

    T slots[3]{};
    std::uint8_t back = 0;               // writer's slot
    std::uint8_t front = 2;              // reader's slot
    std::atomic<std::uint8_t> middle{1};  // the slot in between, plus kFresh
};

}  // namespace racer
