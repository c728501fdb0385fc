// A conform module that reaches up into the reports: the floors check must refuse it.
#include "app/conform/passOpen.h"
#include "app/log/comLog.h"
#include "app/report/reportStore.h"
