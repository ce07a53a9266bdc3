/*
 * Supplies the host's half of the conversation when a test drives a VST3 object, with plain public
 * fields that a test can set up or inspect directly. Unowned gives the host classes their counting
 * and interface lookup, and each class adds the calls of one interface. Stream calls share one
 * position, parameter changes are held as queues of points, and handler calls go into one list so
 * their order across kinds is kept. The run loop stores a timer but never fires it, so a test
 * calls onTimer itself. Declare these objects before whatever keeps pointers to them, so that they
 * are destroyed after it.
 */
#pragma once

// Small host-side objects for driving a VST3 object in tests: a memory stream, parameter
// changes, a component handler that records what it is told, and a host context with an
// optional run loop.

#include "vst3/vst3_abi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fakehost {

// Host objects live on the test's stack; their reference counts are not used for lifetime.
template <typename Interface> class Unowned : public Interface {
public:
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        if (vst3::UidEquals(iid, vst3::FUnknown::kIid.bytes) ||
            vst3::UidEquals(iid, Interface::kIid.bytes)) {
            *obj = static_cast<Interface*>(this);
            // A successful query hands out a counted reference, so the caller owes one release. A
            // failed query sets the pointer to null and leaves the count alone.
            addRef();
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    // Starts at 1 for the test that owns the object. Reaching zero deletes nothing, so the number
    // serves as a balance check: back at 1 means that every reference taken was given up.
    int refs = 1;
};

class MemoryStream final : public Unowned<vst3::IBStream> {
public:
    vst3::tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        // Limits the count to what is left and never below zero. With 10 bytes and pos at 8, a
        // request for 4 gives min(4, 2) = 2; a negative request gives 0.
        const int32_t n =
            std::max<int32_t>(0, std::min<int32_t>(numBytes, static_cast<int32_t>(bytes.size()) -
                                                                 static_cast<int32_t>(pos)));
        // Skipped at zero because an empty vector may return a null data pointer, which memcpy
        // must not be given.
        if (n > 0)
            std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // A short or empty read still counts as success, so the end of the stream shows only in
        // numBytesRead.
        return vst3::kResultOk;
    }
    vst3::tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        const auto* data = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pos), data, data + numBytes);
        pos += static_cast<size_t>(numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return vst3::kResultOk;
    }
    vst3::tresult seek(int64_t p, int32_t mode, int64_t* result) override {
        const int64_t base = mode == vst3::kIBSeekCur   ? static_cast<int64_t>(pos)
                             : mode == vst3::kIBSeekEnd ? static_cast<int64_t>(bytes.size())
                                                        : 0;
        // The position stays within 0 and the size, which keeps the pointer arithmetic in read and
        // write in range. Seeking -20 from the end of 10 bytes lands on 0 instead of failing.
        pos = static_cast<size_t>(std::clamp<int64_t>(base + p, 0, bytes.size()));
        if (result != nullptr)
            *result = static_cast<int64_t>(pos);
        return vst3::kResultOk;
    }
    vst3::tresult tell(int64_t* p) override {
        *p = static_cast<int64_t>(pos);
        return vst3::kResultOk;
    }
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

class ValueQueue final : public Unowned<vst3::IParamValueQueue> {
public:
    vst3::ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return static_cast<int32_t>(points.size()); }
    vst3::tresult getPoint(int32_t index, int32_t& sampleOffset, vst3::ParamValue& value) override {
        if (index < 0 || index >= getPointCount())
            return vst3::kInvalidArgument;
        sampleOffset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return vst3::kResultOk;
    }
    vst3::tresult addPoint(int32_t sampleOffset, vst3::ParamValue value, int32_t& index) override {
        // Points are kept in call order and are not sorted by sample offset, so a test can build a
        // queue in whatever order it needs.
        points.emplace_back(sampleOffset, value);
        index = getPointCount() - 1;
        return vst3::kResultOk;
    }
    vst3::ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;
};

class ParameterChanges final : public Unowned<vst3::IParameterChanges> {
public:
    // Callers hold pointers into this vector. They stay valid while the number of queues is within
    // the reserved capacity; growing past it moves the queues and leaves earlier pointers
    // dangling.
    explicit ParameterChanges(size_t capacity = 64) { queues.reserve(capacity); }
    int32_t getParameterCount() override { return static_cast<int32_t>(queues.size()); }
    vst3::IParamValueQueue* getParameterData(int32_t index) override {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)]
                                                         : nullptr;
    }
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, int32_t& index) override {
        // Each call appends a queue, even for an id that already has one, so two Adds for one
        // parameter produce two queues with one point each.
        queues.emplace_back();
        queues.back().id = id;
        index = getParameterCount() - 1;
        return &queues.back();
    }
    void Add(vst3::ParamID id, double value, int32_t offset = 0) {
        // Receives the queue's index first and the point's index afterwards; neither is needed
        // here.
        int32_t index = 0;
        addParameterData(id, index)->addPoint(offset, value, index);
    }
    std::vector<ValueQueue> queues;
};

struct Edit {
    char kind; // 'b' begin, 'p' perform, 'e' end, 'r' restart
    uint32_t id;
    double value;
};

class ComponentHandler final : public Unowned<vst3::IComponentHandler> {
public:
    vst3::tresult beginEdit(vst3::ParamID id) override {
        edits.push_back({'b', id, 0.0});
        return vst3::kResultOk;
    }
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
        edits.push_back({'p', id, value});
        return vst3::kResultOk;
    }
    vst3::tresult endEdit(vst3::ParamID id) override {
        edits.push_back({'e', id, 0.0});
        return vst3::kResultOk;
    }
    vst3::tresult restartComponent(int32_t flags) override {
        // A restart concerns no parameter, so the id field carries the restart flags instead.
        edits.push_back({'r', static_cast<uint32_t>(flags), 0.0});
        return vst3::kResultOk;
    }
    std::vector<Edit> edits;
};

class RunLoop final : public Unowned<vst3::IRunLoop> {
public:
    vst3::tresult registerEventHandler(vst3::IEventHandler*, vst3::FileDescriptor) override {
        // Only timers are supported; an object that asks for file descriptor events is told so by
        // the return code.
        return vst3::kNotImplemented;
    }
    vst3::tresult unregisterEventHandler(vst3::IEventHandler*) override {
        return vst3::kNotImplemented;
    }
    vst3::tresult registerTimer(vst3::ITimerHandler* handler,
                                vst3::TimerInterval milliseconds) override {
        // There is room for one timer, and a second registration replaces the first.
        timer = handler;
        intervalMs = milliseconds;
        return vst3::kResultOk;
    }
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override {
        // A handler that is not the current one leaves the timer in place, and the call still
        // succeeds.
        if (handler == timer)
            timer = nullptr;
        return vst3::kResultOk;
    }
    vst3::ITimerHandler* timer = nullptr;
    uint64_t intervalMs = 0;
};

// The host context given to initialize: answers IHostApplication, and IRunLoop when one is set.
class HostApplication final : public Unowned<vst3::IHostApplication> {
public:
    explicit HostApplication(std::u16string hostName, RunLoop* loop = nullptr)
        : name(std::move(hostName)), runLoop(loop) {}
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        // The run loop is a separate object with its own count, so the reference is taken on it
        // and not on the host. Without a loop the query falls through to the base and is refused,
        // which is how a test plays a host that has none.
        if (runLoop != nullptr && vst3::UidEquals(iid, vst3::IRunLoop::kIid.bytes)) {
            *obj = static_cast<vst3::IRunLoop*>(runLoop);
            runLoop->addRef();
            return vst3::kResultOk;
        }
        return Unowned<vst3::IHostApplication>::queryInterface(iid, obj);
    }
    vst3::tresult getName(vst3::String128 out) override {
        std::memset(out, 0, sizeof(vst3::String128));
        // Copies at most 127 units of the 128, so the last one keeps the zero written above and
        // the name is terminated even when it is cut.
        std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 127), out);
        return vst3::kResultOk;
    }
    vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** obj) override {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    std::u16string name;
    RunLoop* runLoop;
};

// Asks for an interface by its own id and returns null when it is refused. The reference behind a
// non-null result belongs to the caller, who must release it.
template <typename Interface> Interface* Query(vst3::FUnknown* object) {
    void* obj = nullptr;
    if (object->queryInterface(Interface::kIid.bytes, &obj) != vst3::kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

inline std::string Narrow(const char16_t* text) {
    std::string out;
    // Keeps one char for each UTF-16 unit, which is right for ASCII text only. The text must end
    // in a zero unit, since nothing else stops the loop.
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

} // namespace fakehost
