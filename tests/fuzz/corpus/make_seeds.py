#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into the folders beside this
file, from the answer, frame and record shapes of the message tests and of
bench_market_payloads. Run again after changing a shape; the files are kept
in the tree so a run needs no step before it."""
import base64, gzip, io, json, os, struct, zipfile, zlib

HERE = os.path.dirname(os.path.abspath(__file__))

INSTRUMENT = ('{"instrumentID":"IO2402-C-%d","productID":"IO","exchange":"CFFEX","volumeMultiple":300,'
              '"priceTick":0.2,"instrumentName":"沪深300股指C3332","productClass":"2","deliveryYear":2024,'
              '"deliveryMonth":2,"createDate":"20230215","openDate":"20230220","expireDate":"20240215",'
              '"longMarginRatio":0.12,"shortMarginRatio":0.12,"strikePrice":3332.0,"optionType":"1",'
              '"underlyingInstrumentID":"IF2402","formattedInstrumentID":"IO2402-C-%d"}')
PRODUCT = ('{"productID":"p%d","name":"黄金","exchange":"SHFE","tick":0.02,'
           '"tradeTime":["21:00-02:30,1,0","09:00-10:15,0,0","10:30-11:30,0,0","13:30-15:00,0,0"]}')
EXCHANGE = '{"code":"X%d","name":"上海期货交易所"}'
SNAPSHOT = ('{"instrumentID":"rb2405","valid":1,"clearFlag":0,"snapshotData":{"updateTime":"14:59:59",'
            '"openPrice":3994,"highestPrice":4034,"lowestPrice":3994,"lastPrice":3994,"volume":259582,'
            '"upperLimitPrice":4270,"lowerLimitPrice":3712,"bidPrice1":3993,"bidVolume1":192,'
            '"askPrice1":3995,"askVolume1":100}}')
DAY_BAR = ('{"ts":1704200%d,"startDate":20240102,"startTime":2100,"endDate":20240103,"endTime":1500,'
           '"tradingDay":20240103,"open":4010,"high":4012,"low":4001,"close":4007,"volume":39686,'
           '"value":1590218020,"oi":176851,"settlement":4006,"fin":1}')
MINUTE_BAR = ('{"ts":1704437%d,"startDate":20240105,"startTime":1458,"startIndex":343,"endDate":20240105,'
              '"endTime":1459,"endIndex":343,"tradingDay":20240105,"open":3994,"high":4015,"low":3989,'
              '"close":4014,"vol":612,"val":24565680,"oi":246905,"settlement":4002,"fin":1,'
              '"startFlag":false,"endFlag":0}')
POINT = '{"date":20240104,"time":%d,"volume":2926,"oi":212072,"lastPrice":478.82,"settlementPrice":478.82,"partial":0}'
SEGMENT_DAY = ('{"tradingDay":2023120%d,"segmentList":[{"segmentStartDate":20231208,"segmentStartTime":2100,'
               '"segmentEndDate":20231209,"segmentEndTime":230},{"segmentStartDate":20231211,'
               '"segmentStartTime":900,"segmentEndDate":20231211,"segmentEndTime":1015}]}')


def records(record, count):
    return ','.join(record.replace('%d', str(n)) for n in range(count))


def packed(payload):
    return base64.b64encode(gzip.compress(payload.encode(), mtime=0)).decode()


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(data if isinstance(data, bytes) else data.encode())


# The kinds of fuzz_market_answer, in its order, with a payload of each.
KINDS = [
    ('token', None),
    ('instruments', '{"instrumentList":[%s]}' % records(INSTRUMENT, 2)),
    ('outer_instruments', '{"instrumentList":[%s]}' % records(INSTRUMENT, 1)),
    ('main', '{"mainInstrument":[%s],"submainInstrument":[%s]}' % (records(INSTRUMENT, 1), records(INSTRUMENT, 1))),
    ('outer_main', '{"mainInstrument":[%s]}' % records(INSTRUMENT, 1)),
    ('night', '{"nightInstrument":[%s]}' % records(INSTRUMENT, 1)),
    ('continuous_main', '{"continuousMainInstrument":[%s]}' % records(INSTRUMENT, 2)),
    ('products', '{"productList":[%s]}' % records(PRODUCT, 2)),
    ('outer_products', '{"productList":[%s]}' % records(PRODUCT, 1)),
    ('option_products', '{"optionProductList":[%s]}' % records(PRODUCT, 2)),
    ('exchanges', '{"exchangeList":[%s]}' % records(EXCHANGE, 3)),
    ('outer_exchanges', '{"exchangeList":[%s]}' % records(EXCHANGE, 2)),
    ('regist', None),
    ('outer_regist', None),
    ('snapshot', '{"instrumentSnapshot":[%s]}' % SNAPSHOT),
    ('outer_snapshot', '{"instrumentSnapshot":[%s]}' % SNAPSHOT.replace('rb2405', 'AB2412.XYZ')),
    ('backup_snapshot', '{"instrumentSnapshot":[%s]}' % SNAPSHOT),
    ('outer_backup_snapshot', '{"instrumentSnapshot":[%s]}' % SNAPSHOT.replace('rb2405', 'AB2412.XYZ')),
    ('minute_kline', '{"klinedata":[{"instrumentID":"rb2405","kline":[%s]}]}' % records(MINUTE_BAR, 3)),
    ('outer_minute_kline', '{"klinedata":[{"instrumentID":"AB2412.XYZ","kline":[%s]}]}' % records(MINUTE_BAR, 2)),
    ('timeshare', '{"tradingDay":20240105,"timeshare":[{"instrumentID":"rb2405","timeshare":[%s]}]}'
     % records(POINT, 3)),
    ('outer_timeshare', '{"tradingDay":20240105,"timeshare":[{"instrumentID":"AB2412.XYZ","timeshare":[%s]}]}'
     % records(POINT, 2)),
    ('day_kline', '{"klinedata":[{"instrumentID":"rb2405","kline":[%s],"partialkline":%s}]}'
     % (records(DAY_BAR, 3), DAY_BAR.replace('%d', '0'))),
    ('outer_day_kline', '{"klinedata":[{"instrumentID":"AB2412.XYZ","kline":[%s]}]}' % records(DAY_BAR, 2)),
    ('week_kline', '{"klinedata":[{"instrumentID":"rb2405","kline":[%s]}]}' % records(DAY_BAR, 2)),
    ('outer_week_kline', '{"klinedata":[{"instrumentID":"AB2412.XYZ","kline":[%s]}]}' % records(DAY_BAR, 1)),
    ('segments', '{"tradingDaySegments":{"rb2405":[%s]}}' % records(SEGMENT_DAY, 2)),
    ('outer_segments', '{"tradingDaySegments":{"AB2412.XYZ":[%s]}}' % records(SEGMENT_DAY, 1)),
]


def market_answer():
    for index, (name, payload) in enumerate(KINDS):
        if name == 'token':
            token = packed('0123456789abcdef0123456789abcdef')
            write('market_answer', name, bytes([index, 0]) + ('{"result":0,"token":"%s"}' % token).encode())
            write('market_answer', name + '_refused', bytes([index, 0]) + b'{"result":2,"message":"segment\xe6\x97\xa0\xe6\x95\x88"}')
            continue
        if payload is None:
            write('market_answer', name, bytes([index, 0]) + b'{"opCode":1,"result":0,"message":""}')
            continue
        write('market_answer', name + '_plain', bytes([index, 0])
              + ('{"opCode":1,"result":0,"message":"","data":%s}' % payload).encode())
        write('market_answer', name + '_compressed', bytes([index, 0])
              + ('{"opCode":1,"result":0,"message":"","c":1,"data":"%s"}' % packed(payload)).encode())
        write('market_answer', name + '_payload', bytes([index, 1]) + payload.encode())
    write('market_answer', 'empty_payload', bytes([1, 0]) + b'{"opCode":1,"result":0,"c":1,"data":""}')
    write('market_answer', 'zeros', bytes([1, 1]) + b'{"instrumentList":[0,0,0,0,0,0,0,0]}')


def instrument_list():
    for index, (name, payload) in enumerate(KINDS[1:12]):
        write('instrument_list', name, bytes([index]) + payload.encode())
    write('instrument_list', 'zeros', b'\x00{"instrumentList":[0,0,0,{},{"k":0}]}')
    write('instrument_list', 'nested', b'\x00{"instrumentList":[{"instrumentID":"a","x":[[{}]]},{"instrumentID":"a"}]}')


QUOTE = ('{"instrumentID":"rb2510","date":"20250102","time":"21:05:09","type":"1","quoteType":"L2",'
         '"quote":{"5":3561.5,"11":120,"51":3561,"52":7}}')
OUTER_QUOTE = ('{"instrumentID":"CL2501","exchangeID":"NYMEX","date":"20250102","time":"09:30:05",'
               '"quote":{"5":71.5,"11":12}}')
KLINE = ('{"instrumentID":"rb2510","type":"k","klines":{"1":[{"kLineType":1,"customValue":3,"year":2025,'
         '"month":1,"day":2,"hour":21,"minute":5,"second":0,"high":3570.5,"open":3560,"low":3555,"close":3561,'
         '"settlement":3561.25,"volume":1520,"turnover":54123456.5,"oi":1203456.9,"endDate":20250102,'
         '"endTime":210600}]}}')
DEAL = ('{"instrumentID":"rb2510","type":"d","dealDetail":{"instrumentID":"rb2510","natureDate":20250102,'
        '"tradingTime":93005,"oi":1203456,"property":3,"tradingPrice":3561.5,"volume":12}}')
STATUS = '{"instrumentID":"rb2510","type":"s","clearFlag":1}'
TRADE_STATUS = '[{"productCd":"a","tradeStatus":10},{"productCd":"b","tradeStatus":30},{"productCd":"j"},7]'
LOGIN = ('{"sessionId":81234,"port":70000,"loadBalanceInterval":60,"sessionTimeoutCount":30,'
         '"sessionTimeoutUnit":1000}')
HEARTBEAT = '{"timestamp":"2025-01-02-21-05-09-123","period":2,"tradingDay":"20250103"}'
PUSHES = [(50, QUOTE), (51, KLINE), (52, DEAL), (59, STATUS), (60, TRADE_STATUS), (100, LOGIN), (120, HEARTBEAT),
          (200, '{"instrumentID":"rb2510"}')]


def push_frame():
    for slot, (op, payload) in enumerate(PUSHES):
        for outer in (0, 1):
            data = OUTER_QUOTE if outer and op == 50 else payload
            frame = '{"opCode":%d,"versionRet":1,"result":0,"data":%s}' % (op, data)
            write('push_frame', '%d_%d_plain' % (op, outer), bytes([outer]) + frame.encode())
            frame = '{"opCode":%d,"versionRet":1,"result":0,"c":1,"data":"%s"}' % (op, packed(data))
            write('push_frame', '%d_%d_compressed' % (op, outer), bytes([outer]) + frame.encode())
            write('push_frame', '%d_%d_payload' % (op, outer), bytes([outer | 2 | (slot << 2)]) + data.encode())
    write('push_frame', 'error', b'\x00{"opCode":100,"result":5,"message":"refused"}')


def gzip_seeds():
    text = QUOTE.encode()
    member = gzip.compress(text, mtime=0)
    for cap in range(6):
        write('gzip', 'member_%d' % cap, bytes([cap]) + member)
        write('gzip', 'base64_%d' % cap, bytes([cap]) + base64.b64encode(member))
    write('gzip', 'mime_lines', b'\x05' + base64.encodebytes(gzip.compress(text * 4, mtime=0)))
    write('gzip', 'two_members', b'\x05' + member + gzip.compress(b'{}', mtime=0))
    write('gzip', 'empty_member', b'\x05' + gzip.compress(b'', mtime=0))
    write('gzip', 'zeros', b'\x03' + gzip.compress(bytes(8192), mtime=0))
    write('gzip', 'zlib', b'\x05' + zlib.compress(text))
    bad = bytearray(member)
    bad[-5] ^= 1
    write('gzip', 'bad_crc', b'\x05' + bytes(bad))
    write('gzip', 'stored', b'\x05' + gzip.compress(text, compresslevel=0, mtime=0))


def json_reader():
    shapes = [QUOTE, KLINE, TRADE_STATUS, '{"a":"\\u0061","\\u0061":1}', '"\\ud800"', '[1.5e308,-0,1e-400]',
              '\ufeff{"x":[[[[[]]]]]}', '{"k":{"k":{"k":{}}}}', '[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]']
    for n, shape in enumerate(shapes):
        write('json_reader', 'shape_%d' % n, bytes([0]) + shape.encode())
        write('json_reader', 'shape_%d_budget' % n, bytes([1]) + shape.encode())


def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', method) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return out.getvalue()


def updater():
    write('updater_package', 'programs', zip_bytes([('VorbekClient', b'new client'), ('Updater', b'new updater'),
                                                      ('lib/new.so', b'library'), ('doc/', b'')]))
    write('updater_package', 'stored', zip_bytes([('VorbekClient', b'client'), ('a/b/c.txt', b'text')],
                                                 zipfile.ZIP_STORED))
    write('updater_package', 'dot_dot', zip_bytes([('../outside', b'x')]))
    write('updater_package', 'own_names', zip_bytes([('.update.lock', b'x'), ('update.txt', b'y')]))
    write('updater_package', 'twice', zip_bytes([('a', b'1'), ('b', b'2')]).replace(b'b', b'a'))
    write('updater_journal', 'rolled_back', b'mkdir lib\nbackup VorbekClient\nplace VorbekClient\nplace lib/a.so\n'
                                            b'place Updater\n')
    write('updater_journal', 'committed', b'backup VorbekClient\nplace VorbekClient\nplace Updater\ncommit\n')
    write('updater_journal', 'cut_short', b'backup VorbekClient\nplace Vorbek')
    write('updater_journal', 'encoded', b'place lib%2Fa.so\nplace %E4%B8%AD\nmkdir lib\n')
    write('updater_journal', 'own_name', b'place .update.lock\n')
    write('updater_journal', 'empty', b'')


def signature():
    sig = base64.b64encode(bytes(range(64)))
    write('signature', 'base64', bytes([len(sig)]) + sig + b'package bytes')
    write('signature', 'lines', bytes([len(sig) + 2]) + sig[:40] + b'\n' + sig[40:] + b'\n' + b'package')
    write('signature', 'raw', bytes([64]) + bytes(range(64)) + b'package')
    write('signature', 'short', b'\x04AAAApackage')


# Shapes a hostile server sends: a text ending inside a character of two,
# three or four bytes, texts at each budget and one past it, nesting at the
# reader's limit and past it, repeated keys, numbers at and beyond what a
# double and a float hold, byte order marks, and texts of 1 MiB and more,
# which cross the caps of the pushes and the sizes where the reader's
# scratch space is let go.
UNFINISHED = [b'"\xe0', b'{"a":"\xe8\x9e', b'{"\xf0\x9f\x98', b'["x\\n\xc3', b'{"a":"\\u00e9\xf4\x8f\xbf']
NUMBERS = ['1e308', '1.7976931348623157e308', '1.8e308', '-1e400', '1e-324', '4.9e-324', '2.2250738585072014e-308',
           '1' + '0' * 400, '0e99999999999', '3.4028234663852886e38', '3.5e38', '1e39', '-0', '9007199254740993']


def objects_of_keys(count, value='0', prefix='k'):
    return '{' + ','.join('"%s%d":%s' % (prefix, n, value) for n in range(count)) + '}'


def nested(depth):
    return '[' * depth + ']' * depth


def hostile_json_reader():
    for n, text in enumerate(UNFINISHED):
        write('json_reader', 'unfinished_%d' % n, bytes([0]) + text)
    # Budget byte 1: 64 items, 8 containers, 4 keys an object, depth 2.
    budgets = [
        ('items', '[' + ','.join('0' * 63) + ']', '[' + ','.join('0' * 64) + ']'),
        ('containers', '[' + ','.join(['[]'] * 7) + ']', '[' + ','.join(['[]'] * 8) + ']'),
        ('keys', objects_of_keys(4), objects_of_keys(5)),
        ('depth', '[[0]]', '[[[0]]]'),
    ]
    for name, at, past in budgets:
        write('json_reader', 'budget_%s_at' % name, bytes([1]) + at.encode())
        write('json_reader', 'budget_%s_past' % name, bytes([1]) + past.encode())
    write('json_reader', 'depth_at_limit', bytes([0]) + nested(1024).encode())
    write('json_reader', 'depth_past_limit', bytes([0]) + nested(1025).encode())
    write('json_reader', 'repeated_keys', bytes([0]) + b'[{"a":1,"a":2},{"a":1,"\\u0061":2},'
          + objects_of_keys(12).encode()[:-1] + b',"k3":1}]')
    write('json_reader', 'numbers', bytes([0]) + ('[' + ','.join(NUMBERS) + ']').encode())
    write('json_reader', 'byte_order_marks', bytes([0]) + b'\xef\xbb\xbf{"a":"\xef\xbb\xbf"}')
    write('json_reader', 'surrogates', bytes([0]) + b'["\\ud800\\udc00","\\udbff\\udfff","\\ud83d","\\ude00"]')
    # More keys open at once than the reader keeps room for between passes,
    # in an object cut short, so that no tree of them is built.
    write('json_reader', 'keys_beyond_the_kept_scratch', bytes([0]) + objects_of_keys(70000).encode()[:-1])
    write('json_reader', 'long_escaped_string',
          bytes([0]) + ('["' + '\\u00e9' * 200000 + 'x' * 300000 + '",{"k":"' + '\\n' * 5000 + '"}]').encode())


def hostile_push_frame():
    frame = '{"opCode":50,"versionRet":1,"result":0,"data":%s}'
    for n, text in enumerate(UNFINISHED):
        write('push_frame', 'unfinished_%d' % n, bytes([0]) + b'{"opCode":50,"data":' + text)
    prices = ['{"5":1e39}', '{"1":-1.797e308}', '{"05":1e39,"5":1}', '{"3":4.9e-324,"53":3.4028234663852886e38}',
              '{"11":1e39,"12":1.797e308}']
    for n, quote in enumerate(prices):
        payload = QUOTE.replace('{"5":3561.5,"11":120,"51":3561,"52":7}', quote)
        write('push_frame', 'price_%d_plain' % n, bytes([0]) + (frame % payload).encode())
        write('push_frame', 'price_%d_payload' % n, bytes([2]) + payload.encode())
    write('push_frame', 'keys_at_budget', bytes([0]) + (frame % objects_of_keys(1024)).encode())
    write('push_frame', 'keys_past_budget', bytes([0]) + (frame % objects_of_keys(1025)).encode())
    write('push_frame', 'depth_at_budget', bytes([0]) + (frame % ('{"x":%s,"instrumentID":"a"}' % nested(31))).encode())
    write('push_frame', 'depth_past_budget', bytes([0]) + (frame % ('{"x":%s,"instrumentID":"a"}' % nested(32))).encode())
    write('push_frame', 'repeated_quote_code', bytes([0]) + (frame % QUOTE.replace('"11":120', '"5":1')).encode())
    write('push_frame', 'byte_order_mark', bytes([0]) + b'\xef\xbb\xbf' + (frame % QUOTE).encode())
    # Keys and texts led by a byte order mark, which Qt's parser drops.
    write('push_frame', 'keys_led_by_a_byte_order_mark',
          bytes([2]) + b'{"\xef\xbb\xbfquote":{"11":1e39,"5":1},"instrumentID":"\xef\xbb\xbfrb2510","quote":{"5":2}}')
    write('push_frame', 'numbers', bytes([0]) + (frame % QUOTE.replace('"11":120', '"11":' + NUMBERS[7])).encode())
    # A payload just past what a push may carry (1 MiB), and one just within.
    for name, size in (('within', 1024 * 1024 - 64), ('past', 1024 * 1024 + 1)):
        padded = QUOTE[:-1] + ',"pad":"' + 'x' * (size - len(QUOTE) - 9) + '"}'
        write('push_frame', 'payload_%s_the_cap' % name, bytes([2]) + padded.encode())


def hostile_answers():
    # The exchange list: a 64 KiB cap, so 6,553 items, 1,024 objects or arrays.
    exchanges = 9
    for name, count in (('at', 1021), ('past', 1023)):
        payload = '{"exchangeList":[%s]}' % ','.join('{"code":"X%d"}' % n for n in range(count))
        write('instrument_list', 'exchanges_%s_the_budget' % name, bytes([exchanges]) + payload.encode())
    write('instrument_list', 'ticks_and_strikes', bytes([0]) + ('{"instrumentList":[%s]}' % ','.join(
        INSTRUMENT.replace('%d', str(n)).replace('"priceTick":0.2', '"priceTick":' + tick).replace(
            '"strikePrice":3332.0', '"strikePrice":' + strike)
        for n, (tick, strike) in enumerate([('4.9e-324', '1e39'), ('1e39', '3332'), ('1e-39', '-3.5e38'),
                                            ('1.2e-38', '3.4e38')]))).encode())
    for n, text in enumerate(UNFINISHED):
        write('instrument_list', 'unfinished_%d' % n, bytes([0]) + b'{"instrumentList":[{"instrumentID":' + text)
        write('market_answer', 'unfinished_%d' % n, bytes([14, 0]) + b'{"opCode":1,"result":0,"data":' + text)
    snapshot = SNAPSHOT.replace('"lastPrice":3994', '"lastPrice":1e39')
    write('market_answer', 'snapshot_price_beyond_a_float', bytes([14, 1])
          + ('{"instrumentSnapshot":[%s,%s]}' % (snapshot, SNAPSHOT.replace('rb2405', 'i0'))).encode())
    write('market_answer', 'bar_price_beyond_a_float', bytes([20, 1])
          + ('{"tradingDay":20240105,"timeshare":[{"instrumentID":"rb2405","timeshare":[%s]}]}'
             % POINT.replace('%d', '931').replace('478.82', '1.797e308', 1)).encode())
    write('market_answer', 'byte_order_mark', bytes([10, 0]) + b'\xef\xbb\xbf{"opCode":1,"result":0,"data":{"exchangeList":[]}}')
    write('market_answer', 'repeated_keys', bytes([10, 0]) + b'{"opCode":1,"result":0,"result":1,"data":{}}')
    # The product list's cap is 1 MiB: a payload just past it, compressed.
    padded = '{"productList":[%s],"pad":"%s"}' % (records(PRODUCT, 2), 'x' * (1024 * 1024))
    write('market_answer', 'products_past_the_cap', bytes([7, 1]) + padded.encode())


market_answer()
instrument_list()
push_frame()
gzip_seeds()
json_reader()
hostile_json_reader()
hostile_push_frame()
hostile_answers()
updater()
signature()
