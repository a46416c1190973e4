#pragma once
// The pictures of the main window's tabs (its image list "ImageList1"): twelve 32 x 32 images drawn by the
// program, so that no picture file has to ship with it or come from elsewhere.
#include <QIcon>
#include <QImage>

#include <vector>

inline constexpr int kTabImageCount = 12;
inline constexpr int kTabImageSize = 32;

// Image indexes: buildings 0, cylinders 1, groups 2, doors 3, keys 4, cabinets 5, persons 6, handover 7,
// deadlines 8, history 9, users 10, help 11. Any other index: a null image.
QImage DrawTabImage(int index);
// The image list in index order.
std::vector<QIcon> TabImageList();
// The image index of a page's tab; -1 for a page without one (the login page).
int TabImageIndexOfPage(int page);
