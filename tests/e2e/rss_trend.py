#!/usr/bin/env python3
"""Checks the soak's memory samples ("SECONDS KB" lines, and one "walk SECONDS" line marking the
end of the first walk through every level): after the walk the resident memory may grow by at
most 8 MB over its value then, and a least-squares line fitted to the samples after the walk
must rise by less than 100 KB a minute. The slope is only judged over at least ten minutes of
samples: over a shorter soak a single load of an end screen outweighs any leak."""
import sys

GROWTH_LIMIT_KB = 8 * 1024
SLOPE_LIMIT_KB_PER_MINUTE = 100
SLOPE_SPAN_SECONDS = 600


def main(path):
    samples = []
    walk_end = None
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) != 2:
                continue
            if words[0] == "walk":
                walk_end = int(words[1])
            else:
                samples.append((int(words[0]), int(words[1])))
    if walk_end is None:
        print("rss: the first walk through the levels never ended")
        return 1
    rest = [s for s in samples if s[0] >= walk_end]
    if not rest:
        print("rss: no sample after the first walk")
        return 1
    base = rest[0][1]
    peak = max(kb for _, kb in rest)
    print(f"rss: {base} KB after the walk, {peak} KB at most, {len(rest)} samples")
    if peak - base > GROWTH_LIMIT_KB:
        print(f"rss: grew by {peak - base} KB after the walk (at most {GROWTH_LIMIT_KB})")
        return 1
    span = rest[-1][0] - rest[0][0]
    if span < SLOPE_SPAN_SECONDS or len(rest) < 3:
        return 0
    n = len(rest)
    mean_t = sum(t for t, _ in rest) / n
    mean_kb = sum(kb for _, kb in rest) / n
    covariance = sum((t - mean_t) * (kb - mean_kb) for t, kb in rest)
    variance = sum((t - mean_t) ** 2 for t, _ in rest)
    slope = covariance / variance * 60.0
    print(f"rss: the fitted line rises {slope:.1f} KB a minute")
    return 0 if slope < SLOPE_LIMIT_KB_PER_MINUTE else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
