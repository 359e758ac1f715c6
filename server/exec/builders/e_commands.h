// Builders of the E_ commands, which drive the receipt through the application control's
// App_ methods. Commands that differ only in their method share one builder.
//
// Thread: any; these builders read only the line.
#pragma once

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// E_TICKETOPEN (3): short f2; text f3; text f4.
BuildStatus buildETicketOpen(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_SALE, E_SALE_CANCEL, E_RETGOODS, E_RETGOODS_CANCEL (13): text f2 to f14.
BuildStatus buildESale(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_DISCOUNT, E_DISCOUNT_CANCEL (4): short f2; short f3; text f4; text f5.
BuildStatus buildEDiscount(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_INCREASE, E_INCREASE_CANCEL (4): as E_DISCOUNT with the first short mapped 1 -> 3, 2 -> 4.
BuildStatus buildEIncrease(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_PAYMENT, E_PAYMENT_CANCEL (4): short f2; short f3; text f4; text f5.
BuildStatus buildEPayment(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_PAYMENTCLIENTACCOUNT and its _CANCEL (5): as E_PAYMENT, then short f6.
BuildStatus buildEPaymentClientAccount(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_OPERATOR (2): short f2; text f3.
BuildStatus buildEOperator(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_MULTIPLETICKET (2): text f2; the empty string for the device to fill.
BuildStatus buildEMultipleTicket(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_GETSTATUS (3): three output texts starting empty.
BuildStatus buildEGetStatus(const CommandLine&, BuildContext&, PreparedCall& out);
// E_TICKETOPEN_A (12): short f2; text f3 to f9; f10 as a string, the empty string when it is
// shorter than 14 characters; f11 to f13 as strings.
BuildStatus buildETicketOpenA(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_SALE_A, E_SALE_CANCEL_A, E_RETGOODS_A, E_RETGOODS_CANCEL_A (17): text f2 to f17; f18 as
// a string.
BuildStatus buildESaleA(const CommandLine& line, BuildContext&, PreparedCall& out);

}  // namespace vok::builders
