/*
 * Checks two small audio building blocks through their public state: a ring that hands back values
 * a set number of calls later, and a buffer that gathers double samples into float frames of a
 * tenth of a second. Both are plain structs driven by static functions, so the tests call Init
 * first, then SetDelay where it applies, then feed samples and read the fields directly. The first
 * test skips Init on purpose to pin down the state after construction.
 */
#include "engines/delay_line.h"
#include "engines/speech_frame_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Feeds the ramp start, start + 1, start + 2 and so on, so an output value tells which call it
// came from. The line keeps its state between calls, which lets a test feed, change the delay and
// feed again.
std::vector<double> Feed(IDelayLine& line, int count, double start) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(IDelayLine::Process(line, start + i));
    return out;
}

} // namespace

TEST(DelayLine, ConstructedLinePassesValuesThrough) {
    IDelayLine line;
    EXPECT_EQ(line.size, 128);
    EXPECT_EQ(line.delay, 0);
    EXPECT_EQ(IDelayLine::Process(line, 3.5), 3.5);
}

// The ring has 21 slots in use, zeroed by Init. Calls 0 to 20 return those zeros, and call 21
// returns 1.0, the value of call 0.
TEST(DelayLine, ReturnsValueGivenDelayCallsEarlierAfterZeros) {
    IDelayLine line;
    IDelayLine::Init(line);
    IDelayLine::SetDelay(line, 21);
    const std::vector<double> out = Feed(line, 50, 1.0);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(out[i], 0.0) << "call " << i;
    for (int i = 21; i < 50; ++i)
        EXPECT_EQ(out[i], 1.0 + i - 21) << "call " << i;
}

// The delay set first, the delay asked for next and the delay expected in the end. The starting
// value matters because SetDelay treats a request equal to the current delay differently from a
// change.
struct SetDelayCase {
    int32_t before;
    int32_t requested;
    int32_t after;
};
class DelayLineSetDelayTest : public ::testing::TestWithParam<SetDelayCase> {};

TEST_P(DelayLineSetDelayTest, ClampsToRingSize) {
    IDelayLine line;
    IDelayLine::Init(line);
    IDelayLine::SetDelay(line, GetParam().before);
    IDelayLine::SetDelay(line, GetParam().requested);
    EXPECT_EQ(line.delay, GetParam().after);
}
// Requests are limited to 0 through 128, the ring size: 200 becomes 128 and -5 becomes 0.
INSTANTIATE_TEST_SUITE_P(Delays, DelayLineSetDelayTest,
                         ::testing::Values(SetDelayCase{128, 200, 128}, SetDelayCase{0, 21, 21},
                                           SetDelayCase{21, 128, 128}, SetDelayCase{21, -5, 0},
                                           SetDelayCase{5, 0, 0}));

TEST(DelayLine, SetDelayWithCurrentDelayKeepsPositionAndContents) {
    IDelayLine line;
    IDelayLine::Init(line);
    IDelayLine::SetDelay(line, 4);
    Feed(line, 6, 1.0); // ring holds 5, 6, 3, 4; next slot 2
    IDelayLine::SetDelay(line, 4);
    EXPECT_EQ(line.position, 2);
    // Reading starts at slot 2, the oldest value, and wraps after slot 3, hence 3, 4, 5, 6. A
    // SetDelay that cleared or rewound the ring would break this order.
    EXPECT_EQ(Feed(line, 4, 10.0), (std::vector<double>{3.0, 4.0, 5.0, 6.0}));
}

TEST(DelayLine, ShorteningBelowPositionStaysInBounds) {
    IDelayLine line;
    IDelayLine::Init(line);
    Feed(line, 100, 1.0);
    // The position must not stay beyond the three slots now in use, or the next access would fall
    // outside the shortened ring.
    IDelayLine::SetDelay(line, 3);
    const std::vector<double> out = Feed(line, 6, 200.0);
    // Six calls go twice round three slots, so ending at 0 means they also began at 0. The value
    // 200 fed in call 0 returns in call 3.
    EXPECT_EQ(line.position, 0);
    EXPECT_EQ(out[3], 200.0);
    EXPECT_EQ(out[5], 202.0);
}

TEST(DelayLine, NaNPassesThroughWithoutDisturbingLaterValues) {
    IDelayLine line;
    IDelayLine::Init(line);
    IDelayLine::SetDelay(line, 2);
    IDelayLine::Process(line, std::numeric_limits<double>::quiet_NaN());
    IDelayLine::Process(line, 1.0);
    // NaN is unequal to itself, so EXPECT_EQ could not confirm it. The next call returning 1.0
    // shows that the ring stores values without mixing them.
    EXPECT_TRUE(std::isnan(IDelayLine::Process(line, 2.0)));
    EXPECT_EQ(IDelayLine::Process(line, 3.0), 1.0);
}

struct FrameLengthCase {
    double sampleRate;
    int32_t frameLength;
};
class SpeechFrameBufferTest : public ::testing::TestWithParam<FrameLengthCase> {};

TEST_P(SpeechFrameBufferTest, CompletesOneFramePerTenthOfASecond) {
    ISpeechFrameBuffer frames;
    ISpeechFrameBuffer::Init(frames, GetParam().sampleRate);
    ASSERT_EQ(frames.frameLength, GetParam().frameLength);
    ASSERT_EQ(frames.buffer.size(), static_cast<size_t>(GetParam().frameLength));
    std::vector<int> completions;
    for (int i = 0; i < 3 * frames.frameLength; ++i) {
        // The flag describes the latest Append, so it has to be read after each one. For 48000 Hz
        // the recorded counts are 4800, 9600 and 14400.
        ISpeechFrameBuffer::Append(frames, 0.25);
        if (frames.frameComplete)
            completions.push_back(i + 1);
    }
    const int n = GetParam().frameLength;
    EXPECT_EQ(completions, (std::vector<int>{n, 2 * n, 3 * n}));
    EXPECT_EQ(frames.fillPosition, 0);
}
// A frame holds at least one sample: a tenth of a second at 8 Hz is 0.8 samples and at 0 Hz none,
// yet both give length 1 and complete a frame on every Append.
INSTANTIATE_TEST_SUITE_P(Rates, SpeechFrameBufferTest,
                         ::testing::Values(FrameLengthCase{32000.0, 3200},
                                           FrameLengthCase{44100.0, 4410},
                                           FrameLengthCase{48000.0, 4800},
                                           FrameLengthCase{22050.0, 2205},
                                           FrameLengthCase{96000.0, 9600}, FrameLengthCase{8.0, 1},
                                           FrameLengthCase{0.0, 1}));

TEST(SpeechFrameBuffer, StoresSamplesAsFloatAndResetEmpties) {
    ISpeechFrameBuffer frames;
    ISpeechFrameBuffer::Init(frames, 100.0); // 10 samples per frame
    ISpeechFrameBuffer::Append(frames, 0.1);
    ISpeechFrameBuffer::Append(frames, -1.0 / 3.0);
    EXPECT_EQ(frames.buffer[0], 0.1f);
    EXPECT_EQ(frames.buffer[1], static_cast<float>(-1.0 / 3.0));
    EXPECT_EQ(frames.frameComplete, 0);
    ISpeechFrameBuffer::Reset(frames);
    EXPECT_EQ(frames.fillPosition, 0);
    EXPECT_EQ(frames.buffer[0], 0.0f);
    EXPECT_EQ(frames.buffer[1], 0.0f);
}

// NaN is stored as 0, and other values are limited to plus or minus 10000 before narrowing, since
// converting a double beyond float's range is undefined. The value 2.5 within the limits stays as
// it is. Four samples fit in the 10-sample frame, so the slots can be read by index.
TEST(SpeechFrameBuffer, KeepsNaNAndOverflowAwayFromTheDetector) {
    ISpeechFrameBuffer frames;
    ISpeechFrameBuffer::Init(frames, 100.0);
    for (double x : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -1e300, 2.5})
        ISpeechFrameBuffer::Append(frames, x);
    EXPECT_EQ(frames.buffer[0], 0.0f);
    EXPECT_EQ(frames.buffer[1], 10000.0f);
    EXPECT_EQ(frames.buffer[2], -10000.0f);
    EXPECT_EQ(frames.buffer[3], 2.5f);
}
