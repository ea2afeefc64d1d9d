#include "aiskills/web_lookup/yahoo/line_items.hpp"

namespace orvalle::web_lookup::yahoo {
namespace {

struct LineItem {
  const char* name;
  const char* label;
};

constexpr LineItem kLineItems[] = {
    // Income statement
    {"Total Revenue", "alwaysRevenue"},
    {"Cost Of Revenue", "Revenue cost"},
    {"Gross Profit", "Gross profit"},
    {"Operating Income", "Operating profit"},
    {"Operating Expense", "Operating expenseuse"},
    {"Net Income", "Net profit"},
    {"Net Income From Continuing Operation Net Minority Interest",
     "Continuing operationsNet profit"},
    {"EBIT", "InterestTaxfrontProfit(EBIT)"},
    {"EBITDA", "EBITDA"},
    {"Interest Expense", "Interest expenseout"},
    {"Income Before Tax", "TaxfrontProfit"},
    {"Income Tax Expense", "thegetTax expenseuse"},
    {"Selling General And Administration", "Selling and administrative expensesuse"},
    {"Research And Development", "ResearchsendExpenseuse"},
    {"Diluted EPS", "DilutedEarnings per share"},
    {"Basic EPS", "BasicEarnings per share"},
    {"Net Interest Income", "Net interest incomein"},
    {"Reconciled Cost Of Revenue", "AdjustafterRevenue cost"},
    {"Reconciled Depreciation", "AdjustafterDiscountold"},
    {"Tax Rate For Calcs", "CalculateuseTax rate"},
    {"Tax Effect Of Unusual Items", "non-oftenProjectTax effectshould"},
    {"Normalized EBITDA", "1stNormalizationEBITDA"},
    // Balance sheet
    {"Total Assets", "alwaysAsset"},
    {"Total Current Assets", "streamCurrent assets"},
    {"Cash And Cash Equivalents", "Presentfundandetc.Equivalent"},
    {"Cash", "Presentfundandetc.Equivalent"},
    {"Short Term Investments", "shortperiodInvestment"},
    {"Net Receivables", "shouldNet accounts receivable"},
    {"Inventory", "Inventory"},
    {"Total Liabilities Net Minority Interest", "alwaysLiability"},
    {"Total Current Liabilities", "streamCurrent liabilities"},
    {"Long Term Debt", "longperiodDebt"},
    {"Total Stockholder Equity", "Total shareholders' equity"},
    {"Common Stock", "Ordinaryshare"},
    {"Retained Earnings", "Retained earnings"},
    {"Good Will", "merchantReputation"},
    {"Goodwill", "merchantReputation"},
    {"Property Plant Equipment", "PinNet assetsValue"},
    {"Total Non Current Assets", "non-Total current assets"},
    {"Total Non Current Liabilities Net Minority Interest", "non-Total current liabilities"},
    {"Net Debt", "Net debt"},
    {"Common Stock Equity", "Common stock equity"},
    // Cash flow statement
    {"Operating Cash Flow", "Operating cash flow"},
    {"Investing Cash Flow", "Investing cash flow"},
    {"Financing Cash Flow", "Financing cash flow"},
    {"End Cash Position", "periodEnd balancefund"},
    {"Capital Expenditure", "Capital expenditureout"},
    {"Dividends Paid", "alreadyPaymentshareInterest"},
    {"Depreciation And Amortization", "DiscountoldandAmortization"},
    {"Change In Liabilities", "Liability change"},
    {"Change In Account Receivables", "shouldAccounts receivable change"},
    {"Change In Inventory", "Inventory change"},
    {"Repurchase Of Stock", "BuybackStock"},
    {"Issuance Of Stock", "sendrowsStock"},
    {"Free Cash Flow", "Free cash flow"},
    {"Net Income_c", "Net profit(Indirect method)"},
};

}  // namespace

Value line_item_label(const Value& name) {
  for (const LineItem& item : kLineItems) {
    if (name == item.name) return item.label;
  }
  return name;
}

}  // namespace orvalle::web_lookup::yahoo
