// Builders of the fiscal receipt commands: sales, refunds, payments, discounts, sections,
// appendices and promotions. The commands of a group share one builder; the table gives each
// its method.
//
// Thread: any; these builders read only the line.
#pragma once

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// SALE, COUPON (11): text f2; text f3; text f4, "0" when empty; line pairs f5 to f8.
BuildStatus buildSale(const CommandLine& line, BuildContext&, PreparedCall& out);
// SALESPEC, COUPONSPEC (12): text f2; text f3; text f5, "0" when empty; text f4; line pairs
// f6 to f9.
BuildStatus buildSaleSpec(const CommandLine& line, BuildContext&, PreparedCall& out);
// PAYMENT, SECTIONPAYRETGOODS (10): f2 and f3 as strings (blank or empty: the empty string);
// line pairs f4 to f7.
BuildStatus buildPayment(const CommandLine& line, BuildContext&, PreparedCall& out);
// NOPAYMENT (10): f3 as a string (blank or empty: the empty string); text f2; line pairs f4
// to f7 (f7 lies beyond a well-formed line and gives two missing arguments).
BuildStatus buildNoPayment(const CommandLine& line, BuildContext&, PreparedCall& out);
// SECTIONRETGOODS (11): text f2, f3, f4; line pairs f5 to f8.
BuildStatus buildSectionRetGoods(const CommandLine& line, BuildContext&, PreparedCall& out);
// DISCOUNT, INCREASE (2): optional text f2, f3.
BuildStatus buildDiscount(const CommandLine& line, BuildContext&, PreparedCall& out);
// SECTIONOPEN (3): short f2; short f3; text f4.
BuildStatus buildSectionOpen(const CommandLine& line, BuildContext&, PreparedCall& out);
// APPENDIXOPEN (3): flag f2; text f3; short f4.
BuildStatus buildAppendixOpen(const CommandLine& line, BuildContext&, PreparedCall& out);
// PROMOTION (2): text f2, f3.
BuildStatus buildPromotion(const CommandLine& line, BuildContext&, PreparedCall& out);
// PROMOTION_A (7): f2 as a string; "1" for f3 "PROMOZIONE_A", "2" for another non-empty f3,
// missing when empty; f4 as a string; optional text f5 to f8.
BuildStatus buildPromotionA(const CommandLine& line, BuildContext&, PreparedCall& out);

}  // namespace vok::builders
