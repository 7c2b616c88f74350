#pragma once
// A destination's area box in 1/600000 degree, as params.db holds it (LAT1, LON1 the minima, LAT2,
// LON2 the maxima). The forwarder passes a position only when it lies strictly inside the box, so a
// side whose minimum is not below its maximum passes none; the all-zero box stands for "no box".
//
// Threads: any (a value).

#include <cstdint>

struct FilterBox {
    std::int64_t latMin = 0;
    std::int64_t lonMin = 0;
    std::int64_t latMax = 0;
    std::int64_t lonMax = 0;

    bool none() const { return latMin == 0 && lonMin == 0 && latMax == 0 && lonMax == 0; }
    // A box that passes no position on this side.
    bool latitudeInverted() const { return !none() && latMin >= latMax; }
    bool longitudeInverted() const { return !none() && lonMin >= lonMax; }
};
