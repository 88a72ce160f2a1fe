// The count phase's mail: every posted node reaches its receiver exactly once, through boxes
// far smaller than what is posted, phase after phase.
#include "lean/sighting_mail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(SightingMail, SharesOfTheDegreeSetAreContiguousWholeWords) {
  for (u32 workers : {2u, 3u, 8u, sighting_mail::MAX_WORKERS}) {
    sighting_mail mail(workers);
    ASSERT_TRUE(mail.in_use());
    EXPECT_EQ(mail.owner(0), 0u);
    EXPECT_EQ(mail.owner(EDGE_MASK), workers - 1);
    for (u32 node = 16; node <= EDGE_MASK; node += 16) {
      ASSERT_EQ(mail.owner(node - 1), mail.owner(node - 16)) << "one word, one owner";
      ASSERT_LE(mail.owner(node) - mail.owner(node - 1), 1u) << node;
    }
  }
  EXPECT_FALSE(sighting_mail(1).in_use());
  EXPECT_FALSE(sighting_mail(sighting_mail::MAX_WORKERS + 1).in_use());
}

TEST(SightingMail, EveryNodeArrivesOnceThroughFullBoxes) {
  for (u32 workers : {2u, 5u, sighting_mail::MAX_WORKERS}) {
    sighting_mail mail(workers);
    // Far more per box than a box holds, posted without sending in between: senders wait
    // for room and take in their own mail meanwhile.
    constexpr u32 PER_PAIR = 5000;
    for (u32 phase = 0; phase < 2; phase++) {
      std::vector<std::vector<u32>> got(workers);
      std::vector<std::thread> threads;
      for (u32 id = 0; id < workers; id++)
        threads.emplace_back([&, id] {
          sighting_mail::desk desk(mail, id);
          auto receive = [&](const u32* nodes, u32 n) { got[id].insert(got[id].end(), nodes, nodes + n); };
          for (u32 k = 0; k < PER_PAIR; k++)
            for (u32 to = 0; to < workers; to++)
              if (to != id) desk.post(to, (id * PER_PAIR + k) * 64 + phase, receive);
          desk.finish(receive);
        });
      for (std::thread& t : threads) t.join();
      for (u32 id = 0; id < workers; id++) {
        std::vector<u32> expected;
        for (u32 from = 0; from < workers; from++)
          for (u32 k = 0; k < PER_PAIR; k++)
            if (from != id) expected.push_back((from * PER_PAIR + k) * 64 + phase);
        std::sort(got[id].begin(), got[id].end());
        ASSERT_EQ(got[id], expected) << workers << " workers, phase " << phase << ", receiver " << id;
      }
    }
  }
}

}  // namespace
