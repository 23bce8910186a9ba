#pragma once

#include "mirel/platform/graphics/a_sampler.h"

#include <optional>
#include <utility>
#include <vector>

// Rows of samples for a quad that is neither turned nor sheared: every row
// samples the same columns, so their texels and weights are worked out once
// and each row blends a single pair of texture rows. Gives exactly what
// aSampler::sampleRow gives for (tx0, ty0, dtx, 0).
class aAxisSampler {
public:
    // Sets up n samples per row starting at column position tx0, dtx apart.
    // clear: the texture's clear blocks, passed over by blendRow, given
    // only for a blend that clear texels leave the target under (null: none).
    void prepare(const aSampler& sampler, int n, double tx0, double dtx, const aClearBlocks* clear = nullptr);
    // The n samples of the row at texel position ty0 (valid until the next
    // call; rows that repeat the previous one cost nothing).
    const uint32_t* row(double ty0);
    // Blends that row onto target as a_blendSpan(target, row(ty0), n, colour,
    // op) would.
    void blendRow(double ty0, uint32_t* target, uint32_t colour, const aBlendOp& op);

private:
    // The texture rows a row of samples reads, and the weight of the second.
    struct Rows {
        int ya = 0, yb = 0;
        uint32_t wy = 0;
    };
    Rows rowsAt(double ty0) const;
    const uint32_t* sourceRow(int y, int slot);
    // The texels of columns [c0, c1) (counted from m_cmin) of the rows,
    // mixed down: indexed from m_cmin.
    const uint32_t* texels(const Rows& r, int c0, int c1);
    // Samples k0 .. k1 of the row from its texels v (indexed from 0; valid
    // until the next call), blending those it can straight onto target
    // (when given) and counting them, from k0, in *blended.
    const uint32_t* across(const uint32_t* v, const Rows& r, int k0, int k1, uint32_t* target,
                           uint32_t colour, const aBlendOp* op, int* blended);
    // row(), blending the pixels it can straight onto target (when given)
    // and counting them in *blended.
    const uint32_t* sample(double ty0, uint32_t* target, uint32_t colour, const aBlendOp* op, int* blended);
    // blendRow for a blend that clear texels leave the target under: only
    // the runs of samples that read a texel of a block that is not clear
    // are made. False (nothing done) when no run is clear.
    bool blendUnclear(double ty0, uint32_t* target, uint32_t colour, const aBlendOp& op);

    std::optional<aSampler> m_s;
    const aClearBlocks* m_clear = nullptr; // the texture's, when blendRow passes them over
    // The runs of samples blendUnclear makes, for the block rows m_spansBy0
    // and m_spansBy1, and whether a run between them was clear.
    std::vector<std::pair<int, int>> m_spans;
    int m_spansBy0 = -1, m_spansBy1 = -1;
    bool m_anyClearRun = false;
    int m_n = 0;
    int m_cmin = 0, m_cmax = 0; // texture columns read
    bool m_contiguous = false;  // column k is m_xa[0] + k, weight constant
    std::vector<int32_t> m_xa, m_xb;
    std::vector<uint32_t> m_w;            // linear: weight, twice in 16 bits
    std::vector<uint16_t> m_wlo, m_whi;   // the same for the vector kernels
    std::vector<uint8_t> m_pairs;         // per group of 8: texel pairs within 9 texels
    int m_doubleFrom = 0, m_doubleTo = 0; // drawn twice its size across: the samples read unclamped
    std::vector<uint32_t> m_rows[2], m_blend, m_out;
    std::vector<uint32_t> m_outFrom; // the mixed texels m_out was made from (narrow sources)
    int m_rowY[2] = {-1, -1};
    int m_lastYa = -1, m_lastYb = -1;
    uint32_t m_lastWy = 0;
    const uint32_t* m_last = nullptr;
};
