// The cycle search over the renamed survivors, and the recovery of each proof's edge indices.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mean/rdtsc.h"
#include "mean/solver_ctx.h"

namespace {

constexpr u32 NIL = ~u32(0);
constexpr u32 OVERFLOW = NIL;

// Walks from node u to its tree's root, recording the nodes in path from index 0; returns
// the root's index, or OVERFLOW after printing why the walk passed PATH_LIMIT nodes.
u32 walk(const u32* table, u32 u, u32* path) {
  u32 n = 0;
  path[0] = u;
  for (u32 next = table[u]; next != NIL; next = table[next]) {
    if (++n >= PATH_LIMIT) {
      for (u32 k = PATH_LIMIT; k-- > 0;) {
        if (path[k] == next) {
          std::printf("illegal %4d-cycle from node %d\n", PATH_LIMIT - k, u);
          return OVERFLOW;
        }
      }
      std::printf("maximum path length exceeded\n");
      return OVERFLOW;
    }
    path[n] = next;
  }
  return n;
}

}  // namespace

int nonce_cmp(const void* a, const void* b) {
  return int(*static_cast<const u32*>(a) - *static_cast<const u32*>(b));
}

// A final word in zbucket (ux, vx): bits 0-10 the V node's name in column vx, bits 11-21 the
// U node's name in row ux. As graph-wide nodes: U = 2·(ux·2^11 + name), V = the same + 1.
void solver_ctx::findcycles() {
  u32 us[PATH_LIMIT], vs[PATH_LIMIT];
  u32* const table = cuckoo_table;
  const u64 start = rdtsc();
  for (u32 vx = 0; vx < X_COUNT; vx++) {
    for (u32 ux = 0; ux < X_COUNT; ux++) {
      const zbucket<BUCKETSIZE>& words = trimmer->bucket_matrix[ux][vx];
      for (u32 at = 0; at + 4 <= words.size; at += 4) {
        const u32 w = load4(words.bytes + at);
        const u32 u0 = 2 * (ux << YZ2_LOG | ((w >> YZ2_LOG) & (NYZ2 - 1)));
        const u32 v0 = 2 * (vx << YZ2_LOG | (w & (NYZ2 - 1))) + 1;
        u32 nu = walk(table, u0, us);
        if (nu == OVERFLOW) return;
        u32 nv = walk(table, v0, vs);
        if (nv == OVERFLOW) return;
        if (us[nu] == vs[nv]) {
          // Both walks reach one root: step them to the first node they share.
          const u32 m = std::min(nu, nv);
          nu -= m;
          nv -= m;
          while (us[nu] != vs[nv]) nu++, nv++;
          const u32 len = nu + nv + 1;
          std::printf("%4d-cycle found\n", len);
          if (len == PROOFSIZE) {
            std::printf("Nodes");
            const size_t first = sols.size();
            sols.resize(first + PROOFSIZE);
            u32 n = 0;
            recordedge(n++, us[0], vs[0]);
            while (nu--) recordedge(n++, us[(nu + 1) & ~u32(1)], us[nu | 1]);
            while (nv--) recordedge(n++, vs[nv | 1], vs[(nv + 1) & ~u32(1)]);
            std::printf("\n");
            if (sort_proofs) std::qsort(&sols[first], PROOFSIZE, sizeof(u32), nonce_cmp);
          }
          continue;  // a closing edge joins nothing
        }
        // Join the trees: reverse the shorter path, then link its start to the other node.
        if (nu < nv) {
          while (nu--) table[us[nu + 1]] = us[nu];
          table[u0] = v0;
        } else {
          while (nv--) table[vs[nv + 1]] = vs[nv];
          table[v0] = u0;
        }
      }
    }
  }
  std::printf("findcycles rdtsc: %lu\n", rdtsc() - start);
}

void solver_ctx::recordedge(u32 i, u32 u2, u32 v2) {
  const matrix_row* const matrix = trimmer->bucket_matrix;
  const u32 ux = u2 >> (YZ2_LOG + 1), uname = (u2 >> 1) & (NYZ2 - 1);
  const u32 vx = v2 >> (YZ2_LOG + 1), vname = (v2 >> 1) & (NYZ2 - 1);
  u32 uyz = matrix[ux][uname >> Z2_LOG].table(U_RENAME11_AT)[uname & (Z2_COUNT - 1)];
  ENSURE(uyz < NYZ1);
  u32 vyz = matrix[vname >> Z2_LOG][vx].table(V_RENAME11_AT)[vname & (Z2_COUNT - 1)];
  ENSURE(vyz < NYZ1);
  if constexpr (FIRST_LEVEL_RENAMING) {
    uyz = matrix[ux][uyz >> Z1_LOG].table(U_RENAME15_AT)[uyz & (Z1_COUNT - 1)];
    vyz = matrix[vyz >> Z1_LOG][vx].table(V_RENAME15_AT)[vyz & (Z1_COUNT - 1)];
  }
  const u32 u = ux << YZ_LOG | uyz, v = vx << YZ_LOG | vyz;
  std::printf(" (%x,%x)", 2 * u, 2 * v + 1);
  // Round 1 saved the index of every edge of U node (ux, uy) in zbucket (ux, uy).
  const u32* edges = trimmer->edges_of(ux, (uyz >> Z_LOG) & (Y_COUNT - 1));
  const siphash_keys* keys = &trimmer->keys;
  for (u32 slot = 0; slot < NTRIMMEDZ; slot++) {
    const u32 edge = edges[slot];
    if (sipnode(keys, edge, 1) == v && sipnode(keys, edge, 0) == u) {
      sols[sols.size() - PROOFSIZE + i] = edge;
      return;
    }
  }
  ENSURE(0);  // no saved index has these endpoints
}
