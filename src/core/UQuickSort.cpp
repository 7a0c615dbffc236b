/*
 * Sorts by recursive partitioning around a middle value; lists of fewer than two elements return
 * at once.
 */
#include "core/UQuickSort.h"

#include <utility>

namespace UQuickSort {

void qSort(QList<qint32>& Values)
{
    if (Values.size() < 2) return;
    qint32* a = Values.data();
    auto sort = [a](auto&& self, qsizetype L, qsizetype R) -> void {
        qsizetype i = L, j = R;
        // Copied by value, because the swaps below may move the element it came from.
        const qint32 pivot = a[(L + R) / 2];
        do {
            while (a[i] < pivot) ++i;
            while (a[j] > pivot) --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j) self(self, L, j);
        if (i < R) self(self, i, R);
    };
    sort(sort, 0, Values.size() - 1);
}

} // namespace UQuickSort
