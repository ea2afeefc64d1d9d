import json
import sys
from datetime import datetime
from types import SimpleNamespace

import pandas
import pytest
import yfinance

from aiskills.web_lookup import YahooFinanceSkill
from aiskills.web_lookup import _build_error_suggestion as advice
from tests.peers.http import Reply

NOT_FOUND = advice("stock_not_found") + "\n\n"
finance = YahooFinanceSkill().execute


def chart(meta, timestamp=(), **bars) -> Reply:
    result = {"meta": meta, "timestamp": timestamp, "indicators": {"quote": [bars]}}
    return Reply({"chart": {"result": [result], "error": None}})


async def test_a_quote_with_history(web):
    meta = {"shortName": "Index", "currency": "HKD", "exchangeName": "HKG", "marketState": "PRE"}
    meta |= {"regularMarketPrice": 318.5, "chartPreviousClose": 1, "fiftyTwoWeekLow": 120.5}
    noon = int(datetime(2024, 3, 1, 12).timestamp())
    web.routes["*"] = chart(
        meta,
        [noon, None, noon],
        open=[None, 10.126],
        close=[320.0000015, 318.5],
        high=[0, 12.5, 12.754],
        low=[None, 9, 0],
        volume=[1234567, None],
    )
    result = await finance(" ^hs i/ ", "5D")
    assert result.output.split("\n") == [
        "=== Index (^HS I/) === [Marketfront]",
        "Datacomesource: Yahoo Finance | Tradingthe: HKG",
        "",
        "whenfrontPrice: HK$318.5",
        "Change amount: HK$-1.5",
        "Change percentage: -0.47%",
        "Previous close: HK$320.0",
        "Nearperiodmosthigh: HK$12.75",
        "Nearperiodmostlow: HK$9",
        "Volume: None",
        "52weekmosthigh: HK$-",
        "52weekmostlow: HK$120.5",
        "",
        "--- Historical quotes（recent2Sun） ---",
        "Date         openMarket      Close   mosthigh    mostlow       Volume",
        "2024-03-01   HK$     0.00 HK$   320.00 HK$     0.00 HK$     0.00      1234567",
        "             HK$    10.13 HK$   318.50 HK$    12.50 HK$     9.00            0",
    ]
    assert result.message == "Query successful: Index" and len(result.data) == 18
    address = "https://query1.finance.yahoo.com/v8/finance/chart/%5EHS+I%2F?interval=1d&range={}"
    assert web.addresses == [address.format(r) + "&includePrePost=false" for r in ("5d", "5D")]


@pytest.mark.parametrize(
    "meta, closes, expected",
    [
        (
            {"priceHint": 3, "chartPreviousClose": 1},
            [2, 75.08749, None, 9],
            "[75.087, 25.91, 34.51]",
        ),
        ({"chartPreviousClose": 100, "previousClose": 105}, [None, 9], "[100, 1, 1.0]"),
        ({"previousClose": 3, "regularMarketPrice": 10.004}, [], "[3, 7.0, 233.33]"),
        ({"chartPreviousClose": None, "previousClose": 105}, [], "[None, 0, 0]"),
        ({"previousClose": -5}, None, "[-5, 0, 0]"),
        ({}, [], "[0, 0, 0]"),
    ],
)
async def test_the_previous_close_and_the_change(web, meta, closes, expected):
    web.routes["*"] = chart({"regularMarketPrice": 101} | meta, close=closes)
    quote = (await finance("a")).data
    assert (
        str([quote["previous_close"], quote["change_amount"], quote["change_percent"]]) == expected
    )


async def test_history_keeps_the_last_30_days_and_is_optional(web):
    web.routes["*"] = chart({"symbol": "A"}, [1] * 45, close=list(range(45)))
    history = (await finance("a", "max")).data["history"]
    assert [row["close"] for row in history] == list(range(15, 45))

    quote = web.routes["*"]
    web.routes["*"] = lambda request: quote if request.query["range"] == "5d" else Reply(status=500)
    result = await finance("a", "max")
    assert "history" not in result.data and len(result.output.split("\n")) == 10


@pytest.mark.parametrize(
    "bars",
    [
        {"timestamp": ["2024-03-01"] + [1] * 30, "close": [1] * 31},
        {"timestamp": [1] * 31, "close": [1] * 31, "open": [[1]] + [1] * 30},
    ],
)
async def test_a_bad_bar_before_the_last_30_days_fails_the_history(web, bars):
    web.routes["*"] = chart({"symbol": "A"}, **bars)
    assert (await finance("a", "max")).error.startswith("Yahoo FinanceQueryFailed: ")
    assert (await finance("a")).message == "Query successful: A"


async def test_failures(web, logged):
    assert (await finance()).error == NOT_FOUND + "pleaseProvidesStock code(symbol)Parameter。"
    assert (await finance("a", report_type=" ")).error == (
        "Not supported'sQueryType: 。Supports: quote/income/balance/cashflow"
    )
    web.routes["*"] = Reply({"chart": {"result": None, "error": {"description": "delisted"}}})
    assert (await finance("a")).error.startswith(NOT_FOUND + "Stock code not found A 'srows")
    assert logged("ERROR") == ["Yahoo FinanceAPIError: delisted"]
    web.routes["*"] = chart({"symbol": "A"}, high=[1, "text"])
    assert (await finance("a")).error.startswith("Yahoo FinanceQueryFailed: ")


async def test_a_statement(monkeypatch):
    nan = float("nan")
    table = pandas.DataFrame(
        {
            pandas.Timestamp("2024-09-30"): [3.5e11, -2.5e6, 12.5],
            pandas.Timestamp("2023-09-30"): [nan, nan, nan],
            pandas.Timestamp("2022-09-30"): [1e12, nan, nan],
            "TTM": [20_000, 0, 123],
            pandas.Timestamp("2020-09-30"): [1.0, 1.0, 1.0],
        },
        index=["Total Revenue", "Unlisted", "Basic EPS"],
    )
    monkeypatch.setattr(yfinance, "Ticker", {"AAPL": SimpleNamespace(income_stmt=table)}.get)
    result = await finance("aapl", report_type=" Income ")
    assert result.output == (
        "=== AAPL Income statement (Income Statement) ===\n"
        "Datacomesource: Yahoo Finance (yfinance)\n\n"
        "--- 2024-09-30 ---\n  alwaysRevenue: 350.00billion\n  Unlisted: -2.50Baiten thousand\n"
        "  BasicEarnings per share: 12.50\n\n"
        "--- 2022-09-30 ---\n  alwaysRevenue: 1.00ten thousandbillion\n\n"
        "--- TTM ---\n  alwaysRevenue: 2.00ten thousand\n  Unlisted: 0\n"
        "  BasicEarnings per share: 123\n"
    )
    assert result.message == "Query successful: AAPL Income statement (Income Statement)"
    assert json.loads(json.dumps(result.data)) == result.data


async def test_statements_that_cannot_be_had(monkeypatch, logged):
    async def is_not_found(symbol, kind):
        error = (await finance(symbol, report_type=kind)).error
        return error.startswith(f"{NOT_FOUND}Not found {symbol} 'sFinancial statementsData。")

    ticker = SimpleNamespace(
        income_stmt=pandas.DataFrame(), balance_sheet=pandas.DataFrame({"TTM": [None]})
    )
    monkeypatch.setattr(yfinance, "Ticker", {"A": ticker}.__getitem__)
    for kind in ("income", "balance", "cashflow"):
        assert await is_not_found("A", kind)
    assert await is_not_found("B", "income")
    monkeypatch.setitem(sys.modules, "yfinance", None)
    assert await is_not_found("A", "income")
    assert logged("WARNING") == [
        "yfinance Fetch B Financial statementsFailed: 'B'",
        "yfinance not installed，Yahoo FinanceFinancial statementsQueryUnavailable",
    ]
