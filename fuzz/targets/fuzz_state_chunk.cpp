// Restores arbitrary bytes as the host's saved state, as the VST3 restore does: the state
// chunk reader, then the int32 behind the position it returns. The first byte chooses the
// form: bit 0 wraps the rest in a valid chunk header (so the document reader is reached
// quickly), bit 1 raises the named-parameters-only flag, bits 2 to 4 give a start position.

#include "state_test_plug.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StateTestPlug plug(false);
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const auto length = static_cast<int32_t>(size);

    iplug::IByteChunk chunk;
    int32_t start = 0;
    if ((mode & 1) != 0) {
        int32_t outerVersionPos = 0;
        int32_t innerVersionPos = 0;
        StateChunk::AppendHeader(chunk, outerVersionPos, innerVersionPos);
        chunk.Put(&length);
        chunk.PutBytes(data, length);
        StateChunk::CloseHeader(chunk, outerVersionPos, innerVersionPos);
    } else {
        chunk.PutBytes(data, length);
        start = (mode >> 2) & 7;
    }
    plug.mPresets.mNamedParamsOnly = (mode & 2) != 0;
    const int32_t pos = plug.UnserializeForTest(chunk, start);
    int32_t bypass = 0;
    chunk.Get(&bypass, pos);

    // The same bytes as a framed document on their own.
    iplug::IByteChunk framed;
    framed.Put(&length);
    framed.PutBytes(data, length);
    IXMLParameters::UnSerializeXMLString2Params(plug, framed, 0, (mode & 2) != 0, kNamedParams);

    for (int i = 0; i < plug.NParams(); ++i) {
        const iplug::IParam* param = plug.GetParam(i);
        if (!(param->Value() >= param->GetMin() && param->Value() <= param->GetMax()))
            std::abort();
    }
    // Whatever was read must write and read back: every value, and a name the next save can
    // write again.
    const std::vector<double> before = plug.Values();
    iplug::IByteChunk again;
    plug.mChanges.clear();
    plug.mPresets.mNamedParamsOnly = false;
    if (!plug.SerializeForTest(again) || plug.UnserializeForTest(again, 0) != again.Size())
        std::abort();
    if (plug.mChanges.size() != static_cast<size_t>(plug.NParams()))
        std::abort();
    for (int i = 0; i < plug.NParams(); ++i)
        if (std::fabs(plug.GetParam(i)->Value() - before[static_cast<size_t>(i)]) > 1e-6)
            std::abort();
    plug.mChanges.clear();
    return 0;
}
