#pragma once
// In-place ascending sort of integers.

#include <QList>

namespace UQuickSort {

void qSort(QList<qint32>& Values);

} // namespace UQuickSort
