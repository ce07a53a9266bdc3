#pragma once

// Growable list of pointers. The list never deletes an entry on its own: the owner says,
// per removal, whether the object goes with it.

#include <vector>

namespace iplug {

template <typename T> class PtrList {
public:
    PtrList() = default;
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    T* Add(T* item) {
        mItems.push_back(item);
        return item;
    }
    // nullptr for an index outside the list.
    T* Get(int idx) const {
        return idx >= 0 && idx < GetSize() ? mItems[static_cast<size_t>(idx)] : nullptr;
    }
    int GetSize() const { return static_cast<int>(mItems.size()); }
    int Find(const T* item) const {
        for (int i = 0; i < GetSize(); ++i)
            if (mItems[static_cast<size_t>(i)] == item)
                return i;
        return -1;
    }
    void Delete(int idx, bool deleteObject) {
        if (idx < 0 || idx >= GetSize())
            return;
        if (deleteObject)
            delete mItems[static_cast<size_t>(idx)];
        mItems.erase(mItems.begin() + idx);
    }
    // Removes every entry, the last one first.
    void Empty(bool deleteObjects) {
        while (!mItems.empty()) {
            if (deleteObjects)
                delete mItems.back();
            mItems.pop_back();
        }
    }
    // Releases the list's own storage (after Empty).
    void Compact() { mItems.shrink_to_fit(); }

private:
    std::vector<T*> mItems;
};

} // namespace iplug
