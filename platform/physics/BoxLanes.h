#pragma once
// Box tests four floats at a time. Internal to the physics layer.
#include <cstring>

#include "platform/physics/BulletMath.h"

namespace racer {

/// Four floats (or lane masks) that the compiler keeps in one vector register (GCC and Clang
/// vector extensions: SSE on x86, NEON on ARM).
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

/// Bit k set: lane k of a compare's result is all ones (lanes are all ones or all zeros).
inline unsigned LaneBits(LaneMask m) {
#if defined(__SSE__)
    // One instruction for the four sign bits, instead of moving and masking lane by lane (a
    // walk tests a node's four boxes this way at every node it visits).
    return static_cast<unsigned>(__builtin_ia32_movmskps((Lanes)m));
#else
    return (unsigned(m[0]) & 1u) | (unsigned(m[1]) & 2u) | (unsigned(m[2]) & 4u) | (unsigned(m[3]) & 8u);
#endif
}

/// Whether the boxes [aLow, aHigh] and [bLow, bHigh] are apart on x, y or z: the same six
/// compares as written out axis by axis (false where a bound is NaN), two vector compares here.
/// The vectors' fourth components are not looked at.
inline bool BoxesApart(const btVector3& aLow, const btVector3& aHigh, const btVector3& bLow, const btVector3& bHigh) {
    Lanes al, ah, bl, bh;
    std::memcpy(&al, &aLow.x(), sizeof al);
    std::memcpy(&ah, &aHigh.x(), sizeof ah);
    std::memcpy(&bl, &bLow.x(), sizeof bl);
    std::memcpy(&bh, &bHigh.x(), sizeof bh);
    return (LaneBits((al > bh) | (ah < bl)) & 7u) != 0;
}

}  // namespace racer
