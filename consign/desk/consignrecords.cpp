#include "consign/desk/consignrecords.h"
