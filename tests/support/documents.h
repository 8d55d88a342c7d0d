// Documents made in tests: shaped as the editor shapes them, their samples from a function.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "editor/files/document.h"

namespace maridex::test_support {

// A document of the shape with every sample zero; a shape the editor refuses fails the test.
inline editor::Document shapedDocument(editor::ImageMode mode, std::int32_t depth, std::int32_t width,
                                       std::int32_t height, std::int32_t extraChannels = 0)
{
    editor::Document document;
    std::string problem;
    EXPECT_TRUE(editor::shapeDocument(document, mode, depth, width, height, extraChannels, problem)) << problem;
    return document;
}

// Every sample of every plane set to sample(x, y, plane).
template <typename Sample>
void fillDocument(editor::Document& document, Sample sample)
{
    for (std::int32_t y = 0; y < document.height; ++y)
        for (std::int32_t x = 0; x < document.width; ++x)
            for (std::int32_t plane = 0; plane < document.planes(); ++plane)
                document.setSample(x, y, plane, static_cast<std::uint32_t>(sample(x, y, plane)));
}

template <typename Sample>
editor::Document filledDocument(editor::ImageMode mode, std::int32_t depth, std::int32_t width, std::int32_t height,
                                Sample sample, std::int32_t extraChannels = 0)
{
    editor::Document document = shapedDocument(mode, depth, width, height, extraChannels);
    fillDocument(document, sample);
    return document;
}

}  // namespace maridex::test_support
