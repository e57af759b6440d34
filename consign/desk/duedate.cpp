#include "consign/desk/duedate.h"
