#pragma once

// A running count of the steps an operation does, with an optional limit: operations that are
// given one add what they do as they go and stop once the count is beyond the limit. A step is
// about a nanosecond of a release build.
struct WorkCount {
    long long* done = nullptr; // null: nothing is counted
    long long limit = 0;       // 0: no limit

    // Adds the steps; false once the count is beyond the limit.
    bool Spend(long long steps)
    {
        if (!done) return true;
        *done += steps;
        return !Exceeded();
    }
    bool Exceeded() const { return done && limit > 0 && *done > limit; }
};

// The steps of a face or vertex that an operation copies into an object of its own: the
// allocation's first touch of its memory, the copy, and the normals and links computed over it.
constexpr long long COPIED_ENTRY_WORK = 300;
// The steps of an outline entry that the triangulator takes.
constexpr long long TRIANGULATED_ENTRY_WORK = 50;
