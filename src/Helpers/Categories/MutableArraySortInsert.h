#pragma once
// Insertion into a list kept in ascending order of a comparator.
#include <QList>

#include <functional>

namespace MutableArraySortInsert {

// `compare(existing, object)` answers -1, 0 or 1. An object equal to existing
// elements goes after all of them. Returns the index it was inserted at.
template <typename T, typename Compare>
qsizetype insertObjectUsingCompare(QList<T>& array, const T& object, Compare compare)
{
    qsizetype low = 0;
    qsizetype high = array.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (compare(array.at(mid), object) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    array.insert(low, object);
    return low;
}

}  // namespace MutableArraySortInsert
