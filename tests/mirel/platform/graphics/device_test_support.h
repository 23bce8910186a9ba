#pragma once
// Shared pieces of the graphics device's tests.

#include "mirel/platform/graphics/a_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace devicetest {

// A device with a back buffer of w x h pixels that takes transformed and lit
// vertices and hands its frames to sink (none: kept alone).
inline std::unique_ptr<aDevice> makeDevice(uint32_t w = 32, uint32_t h = 32, aPresentSink* sink = nullptr) {
    aPresentParams pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    std::unique_ptr<aDevice> dev;
    EXPECT_EQ(aDevice::create(pp, sink, &dev), A_OK);
    dev->setVertexShader(A_FVF_TLVERTEX);
    return dev;
}

} // namespace devicetest
