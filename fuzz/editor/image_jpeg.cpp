// The JPEG reader on any bytes, and what it reads written as JPEG and read back.
#include "fuzz/editor/image_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return maridex::fuzz::roundTrip(data, size, maridex::editor::FileFormat::jpeg, "jpg");
}
