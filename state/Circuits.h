#pragma once
// The three circuits, by number. Circuit n selects road n and start point n of the race
// scene and is shown by its difficulty name.
#include <string_view>

namespace racer {

constexpr int kFirstCircuit = 1;
constexpr int kLastCircuit = 3;
constexpr int kCircuitCount = kLastCircuit - kFirstCircuit + 1;

/// True for circuit numbers 1, 2 and 3.
constexpr bool IsValidCircuit(int circuit) { return circuit >= kFirstCircuit && circuit <= kLastCircuit; }

/// "Easy", "Medium" or "Hard" for circuits 1, 2, 3; "" for any other number. Static text.
constexpr std::string_view CircuitName(int circuit) {
    switch (circuit) {
    case 1: return "Easy";
    case 2: return "Medium";
    case 3: return "Hard";
    default: return "";
    }
}

}  // namespace racer
