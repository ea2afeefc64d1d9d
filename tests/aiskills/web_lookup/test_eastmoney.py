import pytest

from aiskills.web_lookup import EastMoneyStockSkill
from aiskills.web_lookup import _build_error_suggestion as advice
from tests.peers.http import Reply

SEARCH = "/searchapi.eastmoney.com/api/suggest/get"
QUOTE = "/push2.eastmoney.com/api/qt/stock/get"
REPORT = "/datacenter-web.eastmoney.com/api/data/v1/get"
NOT_FOUND = advice("stock_not_found") + "\n\n"
stock = EastMoneyStockSkill().execute


def test_security_ids():
    cases = {
        ("600519", "auto"): "1.600519",
        ("900901", "auto"): "1.900901",
        ("300750", "auto"): "0.300750",
        (" 00700.HK ", "auto"): "116.00700",
        ("00700.hk", "auto"): "0.00700.hk",
        ("AAPL.US", "auto"): "105.AAPL",
        ("IBM.US", "auto"): "106.IBM",
        ("IBM.US", "us"): "105.IBM",
        ("00700.HK", "hk"): "116.00700",
        ("600519.HK", "sh"): "1.600519.HK",
        ("600519", "HK"): "0.600519",
        (" ", "auto"): "0.",
        ("", "sh"): "",
    }
    assert {case: EastMoneyStockSkill._build_secid(*case) for case in cases} == cases


async def test_a_quote(web):
    data = {"f43": 950, "f44": 990, "f45": 910, "f46": 940, "f47": 1200, "f48": 3.2e9}
    data |= {"f57": "000001", "f58": "Bank", "f60": "962", "f116": 2.5e12, "f117": "-"}
    data |= {"f162": 2550, "f167": 255, "f168": "n/a", "f169": -12, "f170": -125}
    web.routes[QUOTE] = Reply({"data": data})
    result = await stock("000001", "ignored", report_type=" QUOTE ")
    assert result.output.split("\n") == [
        "=== Bank (000001) ===",
        "Datacomesource: East Money",
        "",
        "whenfrontPrice: 9.5",
        "Change percentage: -1.25%",
        "Change amount: -0.12",
        "Todayopen: 9.4",
        "mosthigh: 9.9",
        "mostlow: 9.1",
        "Previous close: 9.62",
        "Amplitude: %",
        "Volume: 1200.0Hand",
        "Turnover: 32.00billion",
        "Turnover rate: n/a%",
        "P/E ratio(Move): 25.5",
        "P/B ratio: 2.55",
        "Total market cap: 2.50ten thousandbillion",
        "Circulating market cap: -",
    ]
    assert result.message == "Query successful: Bank"
    assert len(result.data) == 19 and result.data["market"] == "auto"
    (request,) = web.requests
    assert request.query["secid"] == "0.000001" and request.query["fields"].endswith(",f306,f59")


@pytest.mark.parametrize(
    "decimals, price", [(3, 418.601), (0, 418601), ("-", 4186.01), (10**30, 4186.01)]
)
async def test_only_prices_follow_the_stated_decimals(web, decimals, price):
    web.routes[QUOTE] = Reply({"data": {"f59": decimals, "f43": 418601, "f170": 125}})
    quote = (await stock("00700.HK")).data
    assert (quote["current_price"], quote["change_percent"]) == (price, 1.25)


def test_large_numbers():
    amounts = [999, "12345", -2.5e8, None, "", "n/a", []]
    texts = ["999.00", "1.23ten thousand", "-2.50billion", "-", "-", "n/a", "[]"]
    assert list(map(EastMoneyStockSkill._fmt_large_number, amounts)) == texts


@pytest.mark.parametrize(
    "number, code, secid",
    [
        ("1", "000001", "1.000001"),
        ("0", "920001", "0.920001"),
        ("116", "00700", "116.00700"),
        ("105", "ZM", "105.ZM"),
        ("106", "IBM", "106.IBM"),
        ("107", "SPY", "107.SPY"),
        (116, "600519", "1.600519"),
    ],
)
async def test_a_keyword_is_quoted_on_the_market_of_its_first_hit(web, number, code, secid):
    hits = [{"Code": code, "MktNum": number}, {"Code": "second"}]
    web.routes[SEARCH] = Reply({"QuotationCodeTable": {"Data": hits}})
    web.routes[QUOTE] = Reply({"data": {"f43": 1}})
    assert (await stock(keyword="腾讯", market="hk")).data["code"] == code
    assert web.requests[0].query["input"] == "腾讯" and web.requests[1].query["secid"] == secid


async def test_a_report(web):
    rows = [
        {
            "SECURITY_NAME_ABBR": "",
            "SECURITY_NAME": "Bank",
            "REPORT_DATE": "2024-09-30 00:00:00",
            "REPORT_DATE_NAME": "Q3",
            "INVENTORY": 12,
            "TOTAL_ASSETS": 10**8,
            "MONETARYFUNDS": 1 - 10**8,
            "ACCOUNTS_RECE": None,
        },
        {"REPORT_DATE": None, "TOTAL_EQUITY": 0.0},
    ]
    web.routes[REPORT] = Reply({"result": {"data": rows}})
    result = await stock("000001", report_type="Balance")
    assert result.output == (
        "=== Bank (000001) Balance sheet ===\nDatacomesource: East Money\n\n"
        "--- 2024-09-30 ---\n  AssetalwaysTotal: 1.00billion\n"
        "  Monetary funds: -10000.00ten thousand\n  Inventory: 12\n\n"
        "--- None ---\n  thehasTotal equity: 0.0\n"
    )
    assert result.message == "Query successful: Bank Balance sheet"
    (request,) = web.requests
    assert request.query["reportName"] == "RPT_DMSK_FN_BALANCE"
    assert request.query["filter"] == '(SECURITY_CODE="000001")'
    assert request.headers["Referer"] == "https://data.eastmoney.com/"

    for kind, fields in {"balance": 12, "income": 13, "cashflow": 10, "indicator": 11}.items():
        assert len((await stock("1", report_type=kind)).data["periods"][0]) == fields


def test_reports_without_dates_or_periods():
    text = EastMoneyStockSkill._format_financial_report
    report = {"stock_name": "N", "stock_code": "C", "report_name": "R"}
    assert text(report, "") == "N (C) R: noData"
    report["periods"] = [{"ReportperiodName": "Q1"}, {}]
    assert text(report, "").endswith("--- Q1 ---\n\n--- No.2period ---\n")


@pytest.mark.parametrize("code", ['1")(X="1', "1\n", "１", "1 "])
async def test_a_code_cannot_change_the_filter(web, code):
    error = (await stock(code, report_type="income")).error
    assert error.startswith(f"{NOT_FOUND}Stock code not found {code} 'sFinancial statementsData。")
    assert web.requests == []


@pytest.mark.parametrize(
    "call, answer, error",
    [
        ({}, {}, NOT_FOUND + "pleaseProvides code or keyword Parameter。"),
        ({"keyword": "k"}, {"QuotationCodeTable": {"Data": None}}, NOT_FOUND + "Not foundand 'k' "),
        ({"code": "1"}, {"data": None}, NOT_FOUND + "Stock code not found 1 'srowssituationData。"),
        ({"code": "1"}, "<html>", NOT_FOUND + "Stock code not found 1 'srowssituationData。"),
        ({"code": "1", "report_type": "income"}, {"result": None}, NOT_FOUND + "Stock code not"),
        ({"code": "1", "report_type": "Daily"}, {}, "Not supported'sQueryType: daily。Supports: "),
        ({"code": "1"}, {"data": [1]}, "East MoneyQueryFailed: "),
        ({"keyword": "k"}, {"QuotationCodeTable": {"Data": [1]}}, "East MoneyQueryFailed: "),
    ],
    ids=range(8),
)
async def test_failures(web, call, answer, error):
    web.routes["*"] = Reply(answer)
    result = await stock(**call)
    assert not result.success and result.error.startswith(error)


async def test_a_slow_service(web, impatient, logged):
    web.routes["*"] = Reply(delay=60)
    assert (await stock("1")).error == "East MoneyQueryFailed: "
    assert impatient == [20] and logged("ERROR") == ["East MoneyQueryException: "]
