#include "framework/UUseDBAViews.h"

TUseDBAViews UseDBAViews;
