/*
 * Marks the lines that read ahead, then gives aOrderedJobs one job per line: a line that does not
 * read returns 0 bytes at once, and one that does gets a Claim bound to its own index.
 */
#include "mirel/base/a_listreadahead.h"

#include "mirel/base/a_string.h"

#include <set>
#include <utility>

std::vector<bool> aListReadAhead::plan(const std::vector<std::string>& keys,
                                       const std::function<bool(const std::string&)>& held) {
    std::vector<bool> reads(keys.size(), false);
    std::set<std::string, StringLessNoCase> seen;
    // E.g. keys "Tex", "", "tex" with none held give true, false, false.
    for (size_t i = 0; i < keys.size(); ++i)
        reads[i] = !keys[i].empty() && !held(keys[i]) && seen.insert(keys[i]).second;
    return reads;
}

// m_reads is declared, and so built, before m_jobs, whose helpers may start the job at once.
aListReadAhead::aListReadAhead(const std::vector<std::string>& keys,
                               const std::function<bool(const std::string&)>& held, Read read,
                               unsigned threads)
    : m_reads(plan(keys, held)), m_read(std::move(read)),
      m_jobs(
          keys.size(),
          [this](size_t index) -> size_t {
              if (!m_reads[index])
                  return 0;
              const Claim claim = [this, index](size_t bytes) { return m_jobs.claim(index, bytes); };
              return m_read(index, claim);
          },
          threads, aOrderedJobs::Limits{size_t(threads < 1 ? 1 : threads) * 2, kHeldBytes}) {}
