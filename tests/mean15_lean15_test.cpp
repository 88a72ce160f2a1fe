// mean15 and lean15 on the same nonces of the all-zero header. Both print only proofs that
// verify, but a component of the graph with more than one cycle can give the two searches
// different cycles. So the graph itself is the referee: computed here from the endpoint
// hash and trimmed to its 2-core, it holds the 42-cycle of every component with exactly one
// cycle, which both programs must find, and a proof that one program alone prints must lie
// in a component with more cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "tests/solver_output.h"

namespace {

// Under a sanitizer a nonce costs tens of times more; a third of the range still runs all
// of the code.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr u64 kNonces = 1000;
#else
constexpr u64 kNonces = 3000;
#endif
constexpr u32 kNone = ~u32(0);

typedef std::vector<u32> edge_list;

// Each nonce's proofs, in the order printed; every line verified.
std::map<u64, std::vector<edge_list>> proofs_of(const program_run& r, const char* program) {
  EXPECT_EQ(r.status, 0) << program << ": " << r.err;
  EXPECT_EQ(nonce_lines(r.out).size(), kNonces) << program;
  const std::vector<std::string> lines = solution_lines(r.out);
  expect_verified(lines);
  std::map<u64, std::vector<edge_list>> proofs;
  for (const std::string& line : lines) {
    const proof p = parse_solution(line);
    proofs[p.nonce].push_back(p.edges);
  }
  EXPECT_EQ(lines_of(r.out).back(), std::to_string(lines.size()) + " total solutions") << program;
  return proofs;
}

// The 2-core of a nonce's graph, split into connected components.
struct core_components {
  std::map<u32, u32> component;     // per edge of the 2-core
  std::map<u32, u32> edges, nodes;  // per component

  u32 of(u32 edge) const {
    const auto c = component.find(edge);
    return c == component.end() ? kNone : c->second;
  }
  bool several_cycles(u32 c) const { return c != kNone && edges.at(c) > nodes.at(c); }
};

u32 find(std::vector<u32>& parent, u32 x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

core_components core_of(u64 nonce) {
  const siphash_keys keys = keys_of(nonce);
  // Nodes 0 .. EDGE_COUNT - 1 are U, the rest V.
  const u32 nodes = 2 * EDGE_COUNT;
  std::vector<u32> end(2 * EDGE_COUNT), degree(nodes, 0);
  for (u32 e = 0; e < EDGE_COUNT; e++) {
    end[2 * e] = sipnode(&keys, e, 0);
    end[2 * e + 1] = EDGE_COUNT + sipnode(&keys, e, 1);
    degree[end[2 * e]]++;
    degree[end[2 * e + 1]]++;
  }
  std::vector<u32> first(nodes + 1, 0), incident(2 * EDGE_COUNT);
  for (u32 n = 0; n < nodes; n++) first[n + 1] = first[n] + degree[n];
  std::vector<u32> fill(first.begin(), first.end() - 1);
  for (u32 i = 0; i < 2 * EDGE_COUNT; i++) incident[fill[end[i]]++] = i / 2;

  // Peel leaves until every node left has two edges or more.
  std::vector<bool> alive(EDGE_COUNT, true);
  std::vector<u32> leaves;
  for (u32 n = 0; n < nodes; n++)
    if (degree[n] == 1) leaves.push_back(n);
  while (!leaves.empty()) {
    const u32 n = leaves.back();
    leaves.pop_back();
    if (degree[n] != 1) continue;
    for (u32 i = first[n]; i < first[n + 1]; i++) {
      const u32 e = incident[i];
      if (!alive[e]) continue;
      alive[e] = false;
      degree[n]--;
      const u32 other = end[2 * e] == n ? end[2 * e + 1] : end[2 * e];
      if (--degree[other] == 1) leaves.push_back(other);
      break;
    }
  }

  std::vector<u32> parent(nodes);
  std::iota(parent.begin(), parent.end(), 0);
  for (u32 e = 0; e < EDGE_COUNT; e++)
    if (alive[e]) parent[find(parent, end[2 * e])] = find(parent, end[2 * e + 1]);
  core_components core;
  for (u32 e = 0; e < EDGE_COUNT; e++)
    if (alive[e]) core.edges[core.component[e] = find(parent, end[2 * e])]++;
  for (u32 n = 0; n < nodes; n++)
    if (degree[n] > 0) core.nodes[find(parent, n)]++;
  return core;
}

// The proofs of `found` missing from `other`, as many times as they are missing.
std::vector<edge_list> missing_from(std::vector<edge_list> found, std::vector<edge_list> other) {
  std::sort(found.begin(), found.end());
  std::sort(other.begin(), other.end());
  std::vector<edge_list> missing;
  std::set_difference(found.begin(), found.end(), other.begin(), other.end(), std::back_inserter(missing));
  return missing;
}

TEST(Mean15AndLean15, DifferencesLieInComponentsWithSeveralCycles) {
  const std::vector<std::string> range = {"-r", std::to_string(kNonces)};
  auto lean_run = std::async(std::launch::async, [&] { return run_program(LEAN15, range); });
  auto mean_run = std::async(std::launch::async, [&] { return run_program(MEAN15, range); });
  std::vector<core_components> cores;
  for (u64 nonce = 0; nonce < kNonces; nonce++) cores.push_back(core_of(nonce));
  const auto mean = proofs_of(mean_run.get(), "mean15");
  const auto lean = proofs_of(lean_run.get(), "lean15");

  size_t mean_total = 0, lean_total = 0, alone = 0, in_several = 0, only_mean = 0, only_lean = 0, explained = 0;
  for (u64 nonce = 0; nonce < kNonces; nonce++) {
    const auto m = mean.find(nonce), l = lean.find(nonce);
    const std::vector<edge_list> mean_proofs = m == mean.end() ? std::vector<edge_list>{} : m->second;
    const std::vector<edge_list> lean_proofs = l == lean.end() ? std::vector<edge_list>{} : l->second;
    mean_total += mean_proofs.size();
    lean_total += lean_proofs.size();
    const core_components& core = cores[nonce];

    // Every proof lies in the 2-core, within one component.
    auto component_of = [&](const edge_list& p) {
      const u32 c = core.of(p[0]);
      for (u32 e : p) EXPECT_TRUE(c != kNone && core.of(e) == c) << "nonce " << nonce << ": edge " << e;
      return c;
    };
    for (const edge_list& p : mean_proofs) (core.several_cycles(component_of(p)) ? in_several : alone)++;
    for (const edge_list& p : lean_proofs) component_of(p);

    // A component with exactly one cycle, of 42 edges, is a proof that neither search can miss.
    std::map<u32, edge_list> single;
    for (const auto& [e, c] : core.component)
      if (!core.several_cycles(c) && core.edges.at(c) == PROOFSIZE) single[c].push_back(e);
    for (const auto& [c, cycle] : single) {
      EXPECT_NE(std::find(mean_proofs.begin(), mean_proofs.end(), cycle), mean_proofs.end())
          << "mean15 misses the only cycle of a component, nonce " << nonce;
      EXPECT_NE(std::find(lean_proofs.begin(), lean_proofs.end(), cycle), lean_proofs.end())
          << "lean15 misses the only cycle of a component, nonce " << nonce;
    }

    // Where the programs differ, the component must hold other cycles too.
    auto explain = [&](const edge_list& p, const char* finder, size_t& count) {
      count++;
      const u32 c = component_of(p);
      EXPECT_TRUE(core.several_cycles(c)) << "nonce " << nonce << ": a proof only " << finder
                                          << " finds is the only cycle of its component";
      if (!core.several_cycles(c)) return;
      explained++;
      std::printf("nonce %llu: a 42-cycle only %s finds, in a component of %u edges on %u nodes\n",
                  static_cast<unsigned long long>(nonce), finder, core.edges.at(c), core.nodes.at(c));
    };
    for (const edge_list& p : missing_from(mean_proofs, lean_proofs)) explain(p, "mean15", only_mean);
    for (const edge_list& p : missing_from(lean_proofs, mean_proofs)) explain(p, "lean15", only_lean);
  }
  std::printf(
      "%llu nonces: mean15 %zu proofs, lean15 %zu; of mean15's, %zu are the only cycle of their component "
      "and %zu lie in a component with more cycles; %zu found by mean15 alone and %zu by lean15 alone, %zu "
      "of these in a component with more cycles\n",
      static_cast<unsigned long long>(kNonces), mean_total, lean_total, alone, in_several, only_mean, only_lean,
      explained);
}

}  // namespace
