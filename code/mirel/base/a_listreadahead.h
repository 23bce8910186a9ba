#pragma once
// How a manager reads the files of a list (images, sounds) ahead: the lines
// that make a new item have their files read and decoded on helper threads,
// while the loading thread takes each line's result in the list's order and
// does everything else itself. A line reads ahead when it makes an item whose
// key (compared without regard to ASCII letter case) the manager does not
// hold yet and no earlier line of the list makes. The results waiting for
// their turn, and what the helpers claim while they make them, hold about
// kHeldBytes at most; at most twice as many lines as threads lie ahead.

#include "mirel/base/a_orderedjobs.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class aListReadAhead {
public:
    // By default a manager reads on as many threads as the machine gives, at
    // most this many, the loading thread included.
    static constexpr unsigned kMostThreads = 4;
    static constexpr size_t kHeldBytes = size_t(64) << 20;
    static unsigned defaultThreads() { return aOrderedJobs::machineThreads(kMostThreads); }

    // Called by a read with the bytes it is about to make: it may wait there
    // for room, and answers false when the result will not be taken (the
    // list was stopped or passed the line): the read may give up.
    using Claim = std::function<bool(size_t bytes)>;
    // Reads line `index`'s file and returns the bytes its result holds.
    using Read = std::function<size_t(size_t index, const Claim& claim)>;

    // keys[i]: the key of the item line i makes, empty when it makes none;
    // held(key): the manager holds that item already. `threads` counts the
    // loading thread (1: every read happens in take).
    aListReadAhead(const std::vector<std::string>& keys, const std::function<bool(const std::string&)>& held,
                   Read read, unsigned threads);

    // Whether line `index` is read ahead: its result is there once take returns.
    bool reads(size_t index) const { return m_reads[index]; }
    // Waits for line `index`'s read (lines are taken in increasing order).
    void take(size_t index) { m_jobs.take(index); }
    // Nothing more is read ahead.
    void stop() { m_jobs.stop(); }

private:
    static std::vector<bool> plan(const std::vector<std::string>& keys,
                                  const std::function<bool(const std::string&)>& held);

    const std::vector<bool> m_reads;
    const Read m_read;
    aOrderedJobs m_jobs;
};
