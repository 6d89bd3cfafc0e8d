#pragma once
// Scene-file field kinds the vehicles need beyond the engine's own: fixed-size arrays (the four
// wheels of a car, front-left, front-right, rear-left, rear-right) and the car enumerations,
// written in a scene file either by number or by name.
#include <array>
#include <cstddef>
#include <string>

#include "platform/core/ComponentType.h"
#include "vehicles/CarController.h"

namespace racer {

/// An array of exactly N elements; a missing element is written as null.
template <typename T, std::size_t N>
struct FieldTraits<std::array<T, N>> {
    static bool Load(std::array<T, N>& v, const FieldSource& s, std::string& e) {
        if (!s.IsArray() || s.Size() != N) {
            e = "expected an array of " + std::to_string(N) + " elements";
            return false;
        }
        std::array<T, N> loaded = v;
        for (std::size_t i = 0; i < N; ++i) {
            if (!FieldTraits<T>::Load(loaded[i], s.At(i), e)) {
                e = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        v = loaded;
        return true;
    }
    static void Remap(std::array<T, N>& v, const ObjectRemap& m) {
        if constexpr (requires(T& x) { FieldTraits<T>::Remap(x, m); })
            for (T& x : v) FieldTraits<T>::Remap(x, m);
    }
};

/// Reads an enumeration from its number or its name; anything else is an error.
template <typename E, std::size_t N>
bool LoadEnumField(E& v, const FieldSource& s, std::string& e, const std::array<const char*, N>& names) {
    if (s.IsNumber()) {
        const double d = s.AsNumber();
        for (std::size_t i = 0; i < N; ++i)
            if (d == static_cast<double>(i)) {
                v = static_cast<E>(i);
                return true;
            }
    } else if (s.IsString()) {
        const std::string name = s.AsString();
        for (std::size_t i = 0; i < N; ++i)
            if (name == names[i]) {
                v = static_cast<E>(i);
                return true;
            }
    }
    std::string list;
    for (std::size_t i = 0; i < N; ++i) list += (i ? ", " : "") + std::string(names[i]);
    e = "expected one of " + list + " (or its number)";
    return false;
}

template <>
struct FieldTraits<CarDriveType> {
    static bool Load(CarDriveType& v, const FieldSource& s, std::string& e) {
        return LoadEnumField(v, s, e, std::array<const char*, 3>{"FrontWheelDrive", "RearWheelDrive", "FourWheelDrive"});
    }
};

template <>
struct FieldTraits<SpeedType> {
    static bool Load(SpeedType& v, const FieldSource& s, std::string& e) {
        return LoadEnumField(v, s, e, std::array<const char*, 2>{"MPH", "KPH"});
    }
};

}  // namespace racer
