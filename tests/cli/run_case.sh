#!/usr/bin/env bash
# Runs one end-to-end case of the executable against the sandbox (or a small fake server) with a
# fresh temporary data folder. Usage: run_case.sh EXECUTABLE CASE
set -u
exe="$1"
case_name="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/merchant-cli-XXXXXX")"
trap 'kill "${fake_pid:-}" 2>/dev/null; rm -rf "$work"' EXIT
data="$work/data"

fail() {
    echo "FAIL ($case_name): $*" >&2
    for f in "$work"/out "$work"/err; do
        [ -f "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }
    done
    exit 1
}

# run EXPECTED_STATUS SCRIPT_TEXT [extra arguments...]: the commands from a script file.
run() {
    local expected="$1" text="$2"
    shift 2
    printf '%s\n' "$text" > "$work/script"
    timeout 120 "$exe" --data-dir "$data" --script "$work/script" "$@" > "$work/out" 2> "$work/err"
    settled "$?" "$expected" "$text"
}

# pipe EXPECTED_STATUS SCRIPT_TEXT [extra arguments...]: the commands piped in, as `make run` takes them.
pipe() {
    local expected="$1" text="$2"
    shift 2
    printf '%s\n' "$text" | timeout 120 "$exe" --data-dir "$data" "$@" > "$work/out" 2> "$work/err"
    settled "${PIPESTATUS[1]}" "$expected" "$text"
}

settled() {
    local status="$1" expected="$2" text="$3"
    cat "$work/out" >> "$work/all_out"
    cat "$work/err" >> "$work/all_err"
    [ "$status" -eq "$expected" ] || fail "exit $status, expected $expected for: $text"
}

# need TOOL...: a case that cannot find a tool it uses fails; it never reports a pass it did not check.
# tools/install-deps installs each of them.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || fail "$tool is missing (tools/install-deps installs it)"
    done
}

# Real time in milliseconds.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The log (stderr) carries no password, digest or SMS code; the screens and the echo of the commands
# show no password or digest (the code field shows its code, as on the phone). Whole words only: the
# seed's money (1234567.89) holds the seed password's digits.
no_secrets() {
    local secret
    for secret in 123456 e10adc3949ba59abbe56e057f20f883e 888888 "$@"; do
        grep -qwF -- "$secret" "$work/all_err" && fail "\"$secret\" was logged"
        [ "$secret" = 888888 ] && continue
        grep -qwF -- "$secret" "$work/all_out" && fail "\"$secret\" was shown"
    done
    return 0
}

# On the log-in screen: PHONE and the seed password (or PASSWORD) typed, then the log-in tapped.
log_in() {
    printf 'type 请输入手机号码 %s\ntype 请输入大于6位的密码 %s\ntap 登录' "$1" "${2:-123456}"
}
# From the home tab: the log-in screen opened, then log_in.
sign_in() {
    printf 'tap 请登录\n'
    log_in "$@"
}

guide_script='expect NewGuderViewController
tap newGuder_Normal
expect ShopTabBarController
expect 首页
expect 请登录'

# The commands that sign a seeded merchant (password 123456) in from the home tab's title bar.
sign_in() {
    printf '%s\n' "tap 请登录" "type 请输入手机号码 $1" "type 请输入大于6位的密码 123456" "tap 登录" "wait 3"
}

# The launch's print, the first in the last run's output, shows the seeded shop signed in: its name,
# figures and badges.
launch_shows_the_shop() {
    local shown
    awk '/^--- /{n++} n==1' "$work/out" > "$work/first"
    grep -q '^--- launch$' "$work/first" || fail "no launch print"
    for shown in 'Label "示例汽配店"' 'Label "1234567.89"' 'BadgeView "15"'; do
        grep -qF -- "$shown" "$work/first" || fail "the first home screen lacks $shown"
    done
}

readme="$(dirname "$0")/../../README.md"
# The README's command block "```morven-merchant NAME ...": its header line, then its commands.
readme_block() {
    awk -v name="$1" '$1 == "```morven-merchant" && $2 == name { inside = 1; print; next }
                      inside && /^```/ { exit }
                      inside { print }' "$readme"
}

case "$case_name" in
guide)
    run 0 "$guide_script"
    grep -q '^--- launch$' "$work/out" || fail "no launch dump"
    grep -q '^--- tap newGuder_Normal$' "$work/out" || fail "no dump after the tap"
    grep -q '^--- ready$' "$work/out" && fail "a script file's prints end with --- ready"
    ;;
second_launch)
    run 0 "$guide_script"
    run 0 'expect ShopTabBarController'
    ;;
new_version)
    run 0 "$guide_script"
    printf '{"version": "9.9.9"}' > "$work/config.json"
    run 0 'expect NewGuderViewController' --config "$work/config.json"
    ;;
business_tab)
    run 0 "$guide_script"
    run 0 'tab 3
wait 2
expect /morvenlife/html/business.html
expect "店铺: 无"
expect 经营状况'
    ;;
errors)
    run 1 'expect 不存在的文字'
    grep -q '^line 1:' "$work/err" || fail "no line 1: on stderr"
    run 0 'help'
    grep -q 'tap "TEXT"' "$work/out" || fail "help does not list the commands"
    grep -q '13800000002' "$work/out" || fail "help does not list the sandbox accounts"
    grep -q '13800000022' "$work/out" || fail "help does not list the wholesaler account"
    grep -q '^--- help' "$work/out" && fail "help printed a screen dump"
    run 2 'frobnicate'
    grep -q 'launch' "$work/out" && fail "launched despite a syntax error"
    grep -q 'sandbox' "$work/err" && fail "the sandbox started despite a syntax error"
    printf '{"serviceHost": "ftp://x", "headerSecret": "s3cr3t-not-shown"}' > "$work/config.json"
    run 2 'show' --config "$work/config.json"
    grep -q 'serviceHost' "$work/err" || fail "the message does not name serviceHost"
    grep -q 's3cr3t-not-shown' "$work/err" && fail "the header secret was shown"
    timeout 120 "$exe" --script > /dev/null 2>&1
    [ $? -eq 2 ] || fail "a missing option value is not a usage error"
    ;;
configured_hosts)
    need python3
    cat > "$work/fake.py" <<'PY'
import http.server, json, sys
log = open(sys.argv[1], "a")
class H(http.server.BaseHTTPRequestHandler):
    def reply(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length: self.rfile.read(length)
        log.write(json.dumps({"method": self.command, "path": self.path,
                              "version": self.headers.get("version"),
                              "secret_key": self.headers.get("secret_key")}) + "\n")
        log.flush()
        body = b'{"result":"001","desc":"x"}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = reply
    do_POST = reply
    def log_message(self, *a): pass
server = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[2], "w").write(str(server.server_port))
server.serve_forever()
PY
    python3 "$work/fake.py" "$work/requests.log" "$work/port" &
    fake_pid=$!
    for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
    [ -s "$work/port" ] || fail "the fake server did not start"
    base="http://127.0.0.1:$(cat "$work/port")"
    printf '{"serviceHost": "%s", "wholesaleHost": "%s", "imageHost": "%s", "h5Host": "%s", "sandbox": false, "version": "7.7.7", "headerSecret": "0123456789abcdef0123456789abcdef"}' \
        "$base" "$base" "$base" "$base" > "$work/config.json"
    run 0 'wait 2' --config "$work/config.json"
    grep -q 'sandbox' "$work/err" && fail "a sandbox started"
    grep -q '"path": "/app/mvlf_002_version_queryBySeller"' "$work/requests.log" || fail "no version check reached the fake server"
    line="$(grep '/app/mvlf_002_version_queryBySeller' "$work/requests.log" | head -1)"
    echo "$line" | grep -q '"version": "7.7.7"' || fail "version header: $line"
    echo "$line" | grep -q '"secret_key": "0123456789abcdef0123456789abcdef"' || fail "secret_key header: $line"
    ;;
launch_order)
    run 0 'show'
    expected='hotpatch.start()
hotpatch.synchronise()
window.makeKeyAndVisible()
analytics.enableCrashReports(yes)
analytics.start()
analytics.setAppVersion(1.0.0)
push.registerForNotifications(types=7)
push.setup(production=no)
reachability.startNotifier()
http.send(POST'
    got="$(sed -n 's/^call: //p' "$work/err" | grep -v '^application\.' | head -10 | sed 's/^\(http.send(POST\).*/\1/')"
    [ "$got" = "$expected" ] || fail "launch calls:
$got"
    sed -n 's/^call: //p' "$work/err" | grep -m1 '^http.send' | grep -q '/app/mvlf_002_version_queryBySeller)' ||
        fail "the first request is not the version check"
    ;;
sign_in)
    run 0 "$guide_script
tap 请登录
expect 请输入大于6位的密码
$(log_in 13800000001)
wait 0.3
expect 登录成功
wait 3
expect 示例汽配店"
    # The next launch starts signed in: the new sandbox takes over the stored session, and the home's
    # first requests carry it however the launch's silent log-in crosses them. The first home screen,
    # as the launch prints it, shows the shop's name, figures and badges.
    run 0 'expect 首页'
    launch_shows_the_shop
    [ -e "$data/user.data" ] || fail "no record stored"
    no_secrets
    ;;
unsigned)
    run 0 "$guide_script
$(sign_in 13800000002)
wait 0.5
expect 补充签署线上协议
expect 《专供店申请入驻协议》"
    [ -e "$data/user.data" ] && fail "the unsigned merchant was stored"
    no_secrets
    ;;
register)
    run 0 "$guide_script
tap 请登录
tap 注册帐号
type 请输入手机号码 13900000009
tap 获取验证码
expect 120s后重新获取
wait 1
expect 118s后重新获取
type 请输入验证码 888888
type 请输入密码 abc12345
type 请再次输入密码 abc12345
tap 注册
wait 0.5
expect 注册成功!
wait 3
$(log_in 13900000009 abc12345)
wait 0.5
expect 补充签署线上协议"
    no_secrets abc12345
    ;;
reset)
    run 0 "$guide_script
tap 请登录
tap 忘记密码
type 请输入手机号码 13800000001
tap 获取验证码
wait 0.3
type 请输入验证码 888888
type 请输入密码 654321
type 请再次输入密码 654321
tap 密码找回
wait 0.5
expect 密码修改成功!
wait 3
$(log_in 13800000001)
wait 0.5
expect 账号或密码错误
wait 3
type 请输入大于6位的密码 654321
tap 登录
wait 0.5
expect 登录成功"
    no_secrets 654321
    ;;
help_option)
    for option in --help -h; do
        timeout 120 "$exe" "$option" > "$work/out" 2> "$work/err"
        [ $? -eq 0 ] || fail "$option does not exit 0"
        grep -q -- '--config FILE' "$work/out" || fail "$option prints no usage on standard output"
        [ -s "$work/err" ] && fail "$option wrote to standard error"
    done
    ;;
readme_session)
    # The README's own first session, piped in: it signs in every time, and the next run starts signed in.
    session="$(readme_block sign_in | tail -n +2)"
    echo "$session" | grep -q '^tap 登录$' || fail "no first session in the README"
    for attempt in 1 2 3; do
        rm -rf "$data"
        pipe 0 "tap newGuder_Normal
$session"
        [ -e "$data/user.data" ] || fail "attempt $attempt: not signed in"
        pipe 0 'expect 示例汽配店'
        launch_shows_the_shop
    done
    no_secrets
    ;;
orders)
    # The merchant's day: figures and badges, the second page of a list, shipping, the detail.
    run 0 "$guide_script
$(sign_in 13800000001)
wait 3
expect 示例汽配店
expect 1234567.89
expect 15
tap waitSend
wait 1
expect 待发货
pull up
wait 1
tap 确定发货
alert 确定
expect 发货成功
wait 2
back
wait 1
expect 14
tap waitTake
wait 1
tap 订单详情
wait 1
expect 订单详情
expect 发货时间：20"
    grep -qF '合计：￥' "$work/out" || fail "no order totals shown"
    run 2 'pull sideways'
    no_secrets
    ;;
management)
    # The statistics and management tabs as a new user finds them: the survey to its end, answers and
    # the submit, a product's own rating, the signed shops, each H5 entry and the analysis pages. The
    # onboarding entries pass their check and open their choosers.
    run 0 "$guide_script
$(sign_in 13800000001)
wait 3
tab 4
expect 热销产品调研
tap 热销产品调研
wait 1
expect 汽配（点击更换类别）
pull up
pull up
pull up
tap 满意
expect 不满意
tap star_gray 3
expect star_red
tap 提交
alert 确定
expect 感谢您参与调研，谢谢支持!
wait 2
tap 热销产品调研
wait 1
tap \"米其林轮胎 205/55R16\"
wait 1
expect 商品详情
tap star_gray 4
type 请输入评价内容 质量很好
tap 提交
wait 1
expect 汽配（点击更换类别）
back
tap 已签约实体店
wait 1
expect 已签约23个商家
pull up
back
tap 商品库存管理
wait 1
expect shopId=10001
back
tap 缺货管理
wait 1
back
tap 客户管理
wait 1
back
tap 帮助中心
wait 1
back
tap 线下实体店入驻
wait 1
expect 选择入驻模块
expect 五金建材
back
tap 厂商批发城入驻
wait 1
expect 选择商城
tap white_nav_back_btn
expect 管理
tab 2
tap 订单分析
wait 1
expect \"店铺: 10001\"
back
tap 营业额分析
wait 1
back
tap 商品分析
wait 1
expect 热销商品分析"
    grep -qF 'mvlf_002_getModule -> 000' "$work/all_err" || fail "the shop entry did not load its modules"
    grep -qF 'mvlf_002_commodity_submitComment -> 000' "$work/all_err" || fail "the survey was not accepted"
    grep -qF 'mvlf_002_commodity_submitSingleComment -> 000' "$work/all_err" || fail "the product's comment was not accepted"
    run 2 'tap 满意 0'
    run 2 'tap 满意 2 3'
    # Fewer matches than N: the tap cannot act.
    run 1 'tap 管理 2'
    grep -qF 'tap "管理" 2: only 1 shown' "$work/err" || fail "no reason given for the missing second match"
    no_secrets
    ;;
agreement_submit)
    pipe 0 "$guide_script
$(sign_in 13800000002)
expect 补充签署线上协议
expect 《专供店申请入驻协议》
back
expect 需补充签署线上协议才可获取商家线上店铺信息
alert 我知道了
tap 提交
expect 请选择店铺地址
tap 店铺地址
wait 2
tap 保俶汽车配件店
tap 确定
wait 1
expect 浙江省杭州市西湖区保俶汽车配件店
tap 提交
expect 成功签署入驻协议!"
    [ -e "$data/user.data" ] || fail "the merchant who signed was not stored"
    grep -qF 'mvlf_002_seller_updateSignInfoOfSeller -> 1203' "$work/all_err" || fail "the sign without a place was not refused"
    pipe 0 'expect 13800000002'
    no_secrets
    ;;
shop_entry)
    # The shop application's entry signed out: the grid sends the merchant to the log-in first.
    run 0 "$guide_script
tab 4
tap 线下实体店入驻
expect 登录"
    no_secrets
    ;;
shop_approved)
    # An approved application opens locked under its bar.
    run 0 "$guide_script
$(sign_in 13800000012)
wait 3
tab 4
tap 线下实体店入驻
wait 2
expect 选择入驻模块
tap 汽配
wait 2
expect 修理厂及轮胎店
expect 审核通过不可修改资料
scroll 营业执照或道路运输许可证：
expect 孙丽(A000002)"
    grep -qF 'mvlf_002_seller_getAutopartsSellerApplyData -> 000' "$work/all_err" || fail "the approved application was not loaded"
    no_secrets
    ;;
shop_rejected)
    # A rejected application: its reasons on a tap of the bar.
    run 0 "$guide_script
$(sign_in 13800000013)
wait 3
tab 4
tap 线下实体店入驻
wait 2
tap 专供店
wait 2
expect 审核不通过，请点击查看原因
tap 审核不通过，请点击查看原因
expect 审核失败原因
expect 营业执照照片不清晰；门头照片与店铺名称不符
alert 取消
back
expect 选择入驻模块"
    no_secrets
    ;;
code_countdown)
    # The count-down's 125 s of the script's clock do not pass in real time.
    script="$guide_script
tap 请登录
tap 注册帐号
type 请输入手机号码 13900000009
tap 获取验证码
expect 120s后重新获取"
    start=$(now_ms)
    pipe 0 "$script"
    without=$(( $(now_ms) - start ))
    grep -q '^ *Button "120s后重新获取" disabled$' "$work/out" || fail "the counting button is not shown disabled"
    rm -rf "$data"
    start=$(now_ms)
    pipe 0 "$script
wait 125"
    with=$(( $(now_ms) - start ))
    tail -n +"$(grep -n '^--- wait 125$' "$work/out" | cut -d: -f1)" "$work/out" > "$work/last"
    grep -q '^ *Button "获取验证码"$' "$work/last" || fail "获取验证码 is not enabled again after the count-down"
    echo "run without the wait: ${without} ms; with wait 125: ${with} ms"
    # Waiting in real time would take 125 s more; a minute leaves a busy machine room.
    [ $(( with - without )) -lt 60000 ] || fail "wait 125 took $(( with - without )) ms of real time"
    ;;
tap_after_back)
    pipe 0 "$guide_script
tap 请登录
expect 请输入大于6位的密码
back
tap 请登录
expect 请输入大于6位的密码"
    [ "$(grep -c '^--- tap 请登录$' "$work/out")" -eq 2 ] || fail "the second tap was not run"
    [ "$(grep -A1 '^--- tap 请登录$' "$work/out" | grep -c 'top LoginViewController')" -eq 2 ] ||
        fail "the log-in screen did not open twice"
    ;;
register_agreement)
    pipe 0 "$guide_script
tap 请登录
tap 注册帐号
tap 《Morven生活用户注册协议》
expect \"用户注册协议\""
    # The tick cleared: the dump shows the submit ignoring touches, and a tap on it says so.
    pipe 1 'tap 请登录
tap 注册帐号
tap BecomeSeller_tick
expect "Button \"注册\" touches off"
tap 注册'
    grep -q 'tap "注册": Button "注册" is touches off' "$work/err" || fail "the refusal does not name the submit button"
    ;;
guide_swipe)
    run 0 'expect "(page 3) Button image=newGuder_Normal"
swipe left
expect "PageControl page 2/3"
swipe left
expect "PageControl page 3/3"
tap newGuder_Normal
expect ShopTabBarController'
    grep -A30 '^--- swipe left$' "$work/out" | grep -q '^  *Button image=newGuder_Normal' ||
        fail "the last page does not show its button"
    ;;
wholesale_entry)
    # The wholesaler road from the management grid: sign-in, the located markets, the modules, the form.
    run 0 "$guide_script
tab 4
tap 厂商批发城入驻
expect 登录
$(log_in 13800000001)
wait 2
tap 厂商批发城入驻
wait 2
expect 选择商城
expect 浙江省杭州市
expect 综合批发商城
expect 专业批发商城
expect 汽配专业批发城
tap 华东酒水批发城
wait 2
expect 选择入驻模块
expect 粮油
tap 酒水
tap 白酒
tap 啤酒
tap 日用百货
expect (已选)
tap 确定
wait 2
expect 厂商批发城入驻
expect 酒水,日用百货
expect 华东酒水批发城
expect 李明(A01)
scroll 负责人手机：
expect 13800000001"
    rm -rf "$data"
    run 0 "$guide_script
tab 4
tap 厂商批发城入驻
$(log_in 13800000021)
wait 2
tap 厂商批发城入驻
wait 2
expect 厂商批发城入驻"
    grep -qF '选择商城' "$work/out" && fail "an account with an application saw the market chooser"
    ;;
wholesale_apply)
    # A new wholesaler application as a merchant fills it in at the text driver: the market and
    # modules, every row (lower ones reached with scroll), the photos from the album, the SMS code
    # with its count-down, the submit; then back to the grid and the application reopened under review.
    run 0 "$guide_script
tab 4
tap 厂商批发城入驻
$(log_in 13800000001)
wait 2
tap 厂商批发城入驻
wait 2
tap 华东酒水批发城
wait 2
tap 酒水
tap 白酒
tap 啤酒
tap 日用百货
tap 确定
wait 5
type 请输入厂商名称 华东酒业
tap 类型：
wait 2
tap 生产商
type 请输入法人姓名 王五
type 请输入法人身份证号 330102199001011234
type 请输入负责人姓名 赵六
type 请输入营业执照号 \" 91 31 0000 \"
type 请输入营业执照公司名 华东酒业有限公司
tap 发货区域：
wait 1
tap 完成
wait 1
tap 点击定位发货地址
wait 3
tap 确定
wait 1
scroll 门牌号：
type 请输入门牌号 3号楼
tap 结算周期：
wait 2
tap 月结
scroll 营业执照副本：
tap add1@2x
alert 从相册中选取
pick
wait 3
scroll 前台照片：
tap add1@2x
alert 从相册中选取
pick
wait 3
scroll 生产车间照片：
tap add1@2x
alert 从相册中选取
pick
wait 3
scroll 生产许可证：
tap add1@2x
alert 从相册中选取
pick
wait 3
scroll 生产许可证(酒水)：
tap add1@2x
alert 从相册中选取
pick
wait 3
scroll 验证码：
wait 1
tap 获取验证码
wait 2
expect 重新获取
type 请输入验证码 888888
scroll 确认提交
tap 确认提交
wait 1
wait 3
expect 审核中允许修改
back
wait 1
tap 厂商批发城入驻
wait 3
expect 审核中允许修改
expect 李明(A01)
expect 华东酒水批发城
expect 酒水,日用百货
scroll 门牌号：
expect 3号楼
expect 月结
scroll 负责人手机：
expect 13800000001"
    grep -qF 'HUD: success "提交申请成功!"' "$work/out" || fail "the submit did not succeed"
    grep -qF '选择商城' <(sed -n '/^--- back$/,$p' "$work/out") && fail "the reopened application went through the market chooser"
    no_secrets
    ;;
account_area)
    # The account area as a new merchant walks it: the pay password set, the nickname changed, the
    # sample photo uploaded as the avatar, then log-out.
    run 0 "$guide_script
$(sign_in 13800000001)
tap 个人中心
tap 账号安全
tap 设置支付密码
type 请输入登录密码 123456
tap 下一步
expect 1380****001
type 请输入验证码 888888
tap 下一步
keys 135790
keys 135790
expect 支付密码修改成功
alert 确定
expect 修改支付密码
back
tap 商家信息
tap 昵称
type 请输入昵称 新的店名
tap 保存
expect 新的店名
tap 头像
alert 从相册中选取
pick
expect 上传成功!
back
tap 退出登录
alert 确定
expect 请登录"
    grep -q '^--- keys ••••••$' "$work/out" || fail "keys is not echoed as dots"
    no_secrets 135790 "$(printf %s 135790 | md5sum | cut -c1-32)"
    ;;
pay_password_recovery)
    # The seeded pay password changed, then recovered with the SMS code.
    run 0 "$guide_script
$(sign_in 13800000003)
tap 个人中心
tap 账号安全
tap 修改支付密码
keys 246810
keys 135790
keys 135790
expect 支付密码修改成功
alert 确定
tap 忘记支付密码
expect 138****0003
tap 获取验证码
expect 验证码已发送
type 填写验证码 888888
tap 下一步
keys 112358
keys 112358
expect 支付密码修改成功
alert 确定
tap 修改支付密码
keys 112358
expect 请输入新支付密码"
    run 1 'pick'
    grep -q 'pick: no image picker on the screen' "$work/err" || fail "pick without a picker does not say why"
    no_secrets 246810 135790 112358
    ;;
hostile_files)
    # FIFOs where the data files belong would block every open; the app starts without them.
    mkdir -m 700 "$data"
    for name in defaults.archive user.data .write-test; do mkfifo "$data/$name"; done
    run 0 "$guide_script"
    [ -p "$data/user.data" ] || fail "the FIFO in place of the record was removed"
    # A planted link is never written through, nor read as the merchant's record.
    rm -rf "$data"; mkdir -m 700 "$data"
    echo precious > "$work/victim"
    ln -s "$work/victim" "$data/.write-test"
    run 0 "$guide_script"
    [ "$(cat "$work/victim")" = precious ] || fail "the write check wrote through a planted link"
    ;;
hostile_folder)
    # A data folder others may write in is refused, named, and left as it was.
    mkdir -m 777 "$data"
    chmod 777 "$data"
    run 2 'show'
    grep -q "data folder $data is writable by group or others" "$work/err" || fail "the message does not say why"
    [ "$(stat -c %a "$data")" = 777 ] || fail "the mode of an existing folder was changed"
    grep -q '^--- launch' "$work/out" && fail "launched in a folder others may write in"
    chmod 755 "$data"
    run 0 'show'
    # Another copy holding the folder: a message and exit 2, and the folder free again afterwards.
    need flock
    # This shell holds the lock on the folder, however long the copy takes to start; closing frees it.
    exec 9< "$data"
    flock -n 9 || fail "cannot take the lock for the test"
    run 2 'show'
    grep -q "the data folder .* is in use by another morven-merchant" "$work/err" || fail "no in-use message"
    exec 9<&-
    run 0 'show'
    # A copy still waiting for its script already holds the folder, and no file in it frees it.
    mkfifo "$work/later"
    timeout 60 "$exe" --data-dir "$data" --script "$work/later" > "$work/first_out" 2>&1 &
    first=$!
    # Watched in /proc/locks, not by taking the lock: a probe holding it for a moment is what a starting
    # copy would find in its way, and it would rightly refuse to run.
    inode=$(stat -c %i "$data")
    held() { grep -q ":$inode " /proc/locks; }
    for _ in $(seq 600); do
        held && break
        kill -0 "$first" 2> /dev/null || break  # it ended without taking the folder
        sleep 0.1
    done
    held || { cat "$work/first_out" >&2; fail "a copy waiting on its script does not hold the folder"; }
    touch "$data/.lock"
    rm -f "$data/.lock"
    run 2 'show'
    grep -q "is in use by another morven-merchant" "$work/err" ||
        fail "a second copy ran beside one waiting on its script"
    echo quit > "$work/later"
    wait "$first" || fail "the first copy did not end well once its script came"
    run 0 'show'
    ;;
swapped_folder)
    # The data folder's path swapped for a link to another folder while the copy runs: the copy keeps to
    # the folder it locked, reading, writing and removing there, and nothing lands in the other one.
    # Temporary files that cut-short downloads left in its picture cache go at launch; entries stay.
    mkdir -m 700 "$data" "$data/Caches" "$data/Caches/images"
    printf 'half a picture' > "$data/Caches/images/.0123abcd.tmp-AbC123"
    printf 'a picture' > "$data/Caches/images/0123abcd"
    mkfifo "$work/in"
    env -u XDG_CACHE_HOME -u MORVEN_CACHE_DIR "$exe" --data-dir "$data" < "$work/in" > "$work/out" 2> "$work/err" &
    app=$!
    trap '' PIPE  # a copy that ended early is reported below, not by the shell's death on a write
    exec 3> "$work/in"
    # Each step's last command is its own, so its echo says the step is done.
    step() {
        printf '%s\n' "$1" >&3
        for _ in $(seq 600); do
            grep -qxF -- "--- $2" "$work/out" && return 0
            kill -0 "$app" 2> /dev/null || fail "the copy ended before \"$2\""
            sleep 0.1
        done
        fail "no \"$2\" while the input stays open"
    }
    step "$guide_script
$(sign_in 13800000001)" 'wait 3'
    [ -e "$data/Caches/images/.0123abcd.tmp-AbC123" ] && fail "the picture cache's temporary file was not removed"
    [ -e "$data/Caches/images/0123abcd" ] || fail "an entry of the picture cache was removed"
    [ -e "$data/user.data" ] || fail "the merchant was not stored"
    mv "$data" "$work/held"
    mkdir -m 700 "$work/other"
    ln -s "$work/other" "$data"
    step 'tap 个人中心
expect MyCenterViewController
tap 退出登录
alert 确定
expect 请登录
wait 4' 'wait 4'
    [ -e "$work/held/user.data" ] && fail "the log-out left the merchant in the folder it locked"
    step "$(sign_in 13800000003)
wait 5" 'wait 5'
    echo quit >&3
    exec 3>&-
    wait "$app" || fail "exit $?"
    [ -e "$work/held/user.data" ] || fail "the next sign-in was not stored in the folder it locked"
    [ -z "$(ls -A "$work/other")" ] || fail "written into the other folder: $(ls -A "$work/other")"
    ;;
planted_caches)
    # A link planted as the picture cache's folder before its first use is refused and logged, never
    # followed: the pictures of the module chooser and the application are shown without being kept,
    # nothing lands where the link leads, and the copy runs on.
    unset XDG_CACHE_HOME MORVEN_CACHE_DIR
    mkdir -m 700 "$data" "$work/elsewhere"
    ln -s "$work/elsewhere" "$data/Caches"
    run 0 "$guide_script
$(sign_in 13800000012)
wait 3
tab 4
tap 线下实体店入驻
wait 2
tap 汽配
wait 2
expect 审核通过不可修改资料
scroll 营业执照或道路运输许可证：
wait 2"
    grep -qF 'GET /images/seed/licence.jpg -> 200' "$work/err" || fail "no picture was downloaded"
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "written through the link: $(ls -A "$work/elsewhere")"
    [ -L "$data/Caches" ] || fail "the planted link was replaced"
    [ "$(grep -cxF "files: $data/Caches is a link, not a folder; refused" "$work/err")" -eq 1 ] ||
        fail "the refusal was not logged once"
    ;;
hostile_config)
    # A deeply nested file is a message and exit 2, never a crash.
    python3 -c 'print("{\"a\":" + "[" * 5000 + "]" * 5000 + "}")' > "$work/config.json" 2> /dev/null ||
        { printf '{"a":'; for _ in $(seq 5000); do printf '['; done; for _ in $(seq 5000); do printf ']'; done; printf '}'; } > "$work/config.json"
    run 2 'show' --config "$work/config.json"
    grep -q 'deeper than 256' "$work/err" || fail "no nesting message"
    # A CR or LF in the header secret or the version would break every request: refused at load.
    printf '{"headerSecret": "s3cr3t-not-shown\\r\\nX: 1"}' > "$work/config.json"
    run 2 'show' --config "$work/config.json"
    grep -q '"headerSecret" must not hold control characters' "$work/err" || fail "the key is not named"
    grep -q 's3cr3t-not-shown' "$work/err" "$work/out" && fail "the header secret was shown"
    MORVEN_VERSION=$'1.0\n' run 2 'show'
    grep -q 'MORVEN_VERSION (version) must not hold control characters' "$work/err" || fail "the variable is not named"
    ;;
bad_settings)
    # A setting of the wrong kind or out of range, from the file or the environment: the key named,
    # never the value, exit 2 and nothing started.
    refused() {
        grep -qF -- "$1" "$work/err" || fail "the message does not say: $1"
        grep -q 's3cr3t' "$work/err" "$work/out" && fail "the value was shown"
        grep -q '^--- launch' "$work/out" && fail "launched despite a bad setting"
        grep -q '^sandbox: \|^call: ' "$work/err" && fail "the app or the sandbox started despite a bad setting"
        return 0
    }
    printf '{"http": {"overallLimit": "s3cr3t"}}' > "$work/config.json"
    run 2 'show' --config "$work/config.json"
    refused 'config key "http.overallLimit" must be a number from'
    printf '{"sandbox.port": 0}' > "$work/config.json"
    run 2 'show' --config "$work/config.json"
    refused 'config key "sandbox.port" must be a whole number from 1 to 65535'
    printf '{"headerSecret": "s3cr3t%0300d"}' 0 > "$work/config.json"
    run 2 'show' --config "$work/config.json"
    refused 'config key "headerSecret" is longer than 256 bytes'
    MORVEN_HTTP_OVERALLLIMIT=abc run 2 'show'
    refused 'MORVEN_HTTP_OVERALLLIMIT (http.overallLimit) must be a number from'
    MORVEN_SANDBOX_PORT=s3cr3t pipe 2 'show'
    refused 'MORVEN_SANDBOX_PORT (sandbox.port) must be a whole number'
    # Good values start the app; the sandbox's own port is a known key, and the sandbox listens there. The
    # port is one nothing answers on, below the range the system hands out by itself; one taken between the
    # look and the start is given up for another.
    port=
    printf 'show\n' > "$work/script"
    for _ in 1 2 3 4 5; do
        candidate=$((20000 + RANDOM % 10000))
        (exec 3<> "/dev/tcp/127.0.0.1/$candidate") 2> /dev/null && continue
        printf '{"http": {"overallLimit": 30}, "sandbox": {"port": %s}}' "$candidate" > "$work/config.json"
        MORVEN_HTTP_IDLETIMEOUT=20 timeout 120 "$exe" --data-dir "$data" --script "$work/script" \
            --config "$work/config.json" > "$work/out" 2> "$work/err"
        status=$?
        [ "$status" -eq 2 ] && grep -q 'the sandbox did not start' "$work/err" && continue
        settled "$status" 0 'show'
        port=$candidate
        break
    done
    [ -n "$port" ] || fail "no free port for the sandbox in five tries"
    grep -q '^--- launch' "$work/out" || fail "good values did not launch"
    grep -q 'is not known' "$work/err" && fail "a setting the program reads was called unknown"
    grep -q "^sandbox: http://127.0.0.1:$port" "$work/err" || fail "the sandbox did not listen on sandbox.port"
    ;;
settings_file)
    # A FIFO, an endless device or an oversized file as --config is refused at once, before anything
    # starts (exit 2, the file named); so is a number past a double's range, which is never shown.
    mkfifo "$work/fifo.json"
    printf '{"version": "2.1.0"}%1048576s' '' > "$work/large.json"
    printf '{"http": {"overallLimit": 7%05000d}}' 0 > "$work/huge.json"
    printf 'show\n' > "$work/script"
    for config in "$work/fifo.json" /dev/urandom "$work/large.json" "$work/huge.json"; do
        timeout 20 "$exe" --data-dir "$data" --script "$work/script" --config "$config" > "$work/out" 2> "$work/err"
        settled "$?" 2 "--config $config"
        grep -qF "morven-merchant: the config file $config " "$work/err" || fail "$config: no refusal naming the file"
        grep -q '^--- launch\|^sandbox: ' "$work/out" "$work/err" && fail "$config: the app started"
    done
    grep -q '00000' "$work/all_err" && fail "the number was shown"
    # What the app sets itself is warned about whatever the value, and the app starts.
    printf '{"device.screen": "QQQ4"}' > "$work/config.json"
    MORVEN_SERVICES_MODE=QQQ5 run 0 'show' --config "$work/config.json"
    grep -qF 'config key "device.screen" is set by the app itself; ignored' "$work/err" ||
        fail "no warning for the file"
    grep -qF 'MORVEN_SERVICES_MODE (services.mode) is set by the app itself; ignored' "$work/err" ||
        fail "no warning for the environment"
    grep -q 'QQQ' "$work/all_err" "$work/all_out" && fail "a value was shown"
    grep -q '^--- launch' "$work/out" || fail "the app did not start"
    # pushProduction is read from the environment only: in the file it is warned about as such and push
    # stays with the development service; the variable still sets it.
    printf '{"pushProduction": true}' > "$work/config.json"
    run 0 'show' --config "$work/config.json"
    grep -qF 'config key "pushProduction" is read only from the environment (MORVEN_PUSHPRODUCTION); ignored' \
        "$work/err" || fail "no warning for pushProduction in the file"
    grep -qF 'call: push.setup(production=no)' "$work/err" || fail "the file's pushProduction was taken"
    MORVEN_PUSHPRODUCTION=true run 0 'show' --config "$work/config.json"
    grep -qF 'call: push.setup(production=yes)' "$work/err" || fail "MORVEN_PUSHPRODUCTION was not taken"
    ;;
sandbox_switch)
    # MORVEN_SANDBOX is read as the file's "sandbox" is, and wins over it: a bad value stops the start
    # naming the variable, never the value.
    MORVEN_SANDBOX=QQQ6 run 2 'show'
    grep -qF 'MORVEN_SANDBOX (sandbox) must be true or false' "$work/err" || fail "the variable is not named"
    grep -q 'QQQ6' "$work/err" "$work/out" && fail "the value was shown"
    grep -q '^--- launch' "$work/out" && fail "launched despite a bad MORVEN_SANDBOX"
    MORVEN_SANDBOX=false run 0 "$guide_script"
    grep -q '^sandbox: ' "$work/err" && fail "the sandbox started with MORVEN_SANDBOX=false"
    grep -qF 'https://service.merchant.invalid/' "$work/err" || fail "the app did not call its own service"
    printf '{"sandbox": false}' > "$work/config.json"
    MORVEN_SANDBOX=true run 0 'expect ShopTabBarController' --config "$work/config.json"
    grep -q '^sandbox: http://127.0.0.1:' "$work/err" || fail "MORVEN_SANDBOX=true did not start the sandbox"
    # Set but empty is no value: refused, not read as false (which would call the app's own hosts).
    MORVEN_SANDBOX= run 2 'show'
    grep -qF 'MORVEN_SANDBOX (sandbox)' "$work/err" || fail "an empty MORVEN_SANDBOX is not named"
    grep -q '^--- launch' "$work/out" && fail "launched with an empty MORVEN_SANDBOX"
    ;;
wheels)
    # The region wheels turned as a finger turns them: the market chooser's 浙江省/宁波市 has no market,
    # and 上海市/上海市/黄浦区 fills a shop form's region row.
    run 0 "$guide_script
$(sign_in 13800000001)"'
tab 4
tap 厂商批发城入驻
expect 选择商城
tap 所在地区
expect "wheel 1: \"浙江省\" selected | \"江苏省\" | \"上海市\""
wheel 2 宁波市
expect "wheel 2: \"杭州市\" | \"宁波市\" selected"
tap 完成
expect 没有数据
tap white_nav_back_btn
tap 线下实体店入驻
tap 专供店
tap 所在地区：
wheel 1 上海市
expect "wheel 3: \"黄浦区\" selected | \"徐汇区\" | \"浦东新区\""
wheel 3 徐汇区
wheel 3 黄浦区
tap 完成
expect 上海市黄浦区'
    ;;
piped_live)
    # Piped lines run as they arrive and each screen comes out before the next line is read, so a
    # program can drive the app line by line: here the next line is written only after the last screen.
    mkfifo "$work/in"
    "$exe" --data-dir "$data" < "$work/in" > "$work/out" 2> "$work/err" &
    app=$!
    exec 3> "$work/in"
    shown() {
        for _ in $(seq 600); do grep -q "$1" "$work/out" && return 0; sleep 0.1; done
        fail "no \"$1\" while the input stays open"
    }
    # Each print ends with "--- ready", the last line out while the app waits for the next one.
    ready() {
        for _ in $(seq 600); do [ "$(grep -c '^--- ready$' "$work/out")" -ge "$1" ] && break; sleep 0.1; done
        [ "$(grep -c '^--- ready$' "$work/out")" -eq "$1" ] || fail "not $1 \"--- ready\" lines while the input stays open"
        [ "$(tail -n 1 "$work/out")" = '--- ready' ] || fail "the print goes on after \"--- ready\""
    }
    shown '^--- launch$'
    ready 1
    echo 'tap newGuder_Normal' >&3
    shown '^--- tap newGuder_Normal$'
    ready 2
    echo 'expect ShopTabBarController' >&3
    ready 3
    echo 'quit' >&3
    wait "$app"
    status=$?
    exec 3>&-
    [ "$status" -eq 0 ] || fail "exit $status"
    grep -q '^call: ' "$work/err" || fail "a script's log lines left standard error"
    # --quiet: they go to the data folder's log file instead.
    run 0 'show' --quiet
    grep -q '^call: ' "$work/err" && fail "--quiet still logged on standard error"
    grep -q '^call: ' "$data/morven-merchant.log" || fail "no log lines in the log file"
    ;;
readme_fences)
    # Every fenced block of the README is a shell block or a named command block (which CTest runs as
    # cli_readme_NAME), so no recipe escapes the runner.
    grep -n '^```' "$readme" | awk -F: '
        { fence = substr($0, index($0, ":") + 1) }
        open { open = 0; if (fence != "```") bad = bad "\nline " $1 ": unclosed block"; next }
        { open = 1 }
        fence == "```sh" { next }
        fence ~ /^```morven-merchant [a-z_]+( as [0-9]+)?$/ { split(fence, w, " "); if (seen[w[2]]++) bad = bad "\nline " $1 ": a second block " w[2]; next }
        { bad = bad "\nline " $1 ": neither ```sh nor ```morven-merchant NAME [as PHONE]" }
        END { if (open) bad = bad "\nthe last block is not closed"; if (bad != "") { print substr(bad, 2); exit 1 } }' \
        > "$work/bad" || fail "README fences:
$(cat "$work/bad")"
    ;;
readme_*)
    # The README's block "```morven-merchant NAME [as PHONE]", piped in as written once the guide is
    # left; with "as PHONE" the merchant signed in in an earlier run, as the README's next make run is.
    readme_block "${case_name#readme_}" > "$work/block"
    [ -s "$work/block" ] || fail "no such block in the README"
    block="$(tail -n +2 "$work/block")"
    phone="$(head -1 "$work/block" | sed -n 's/.* as \([0-9]*\)$/\1/p')"
    if [ -n "$phone" ]; then
        pipe 0 "tap newGuder_Normal
$(sign_in "$phone")"
        [ -e "$data/user.data" ] || fail "$phone was not signed in"
        pipe 0 "$block"
    else
        pipe 0 "tap newGuder_Normal
$block"
    fi
    no_secrets
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "ok ($case_name)"
