#include "consign/desk/overduefine.h"
