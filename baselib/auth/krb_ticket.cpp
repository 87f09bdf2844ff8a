// krb_ticket
#include "baselib/auth/krb_ticket.h"
