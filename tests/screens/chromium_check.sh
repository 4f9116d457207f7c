#!/bin/sh
# The README's screen pictures as a browser shows them: each SVG is opened in headless
# Chromium with a script added that compares, for every <text>, the characters the browser
# lays out (getNumberOfChars) with the characters written, and each glyph's position with
# its x. A blank that the browser collapses fails both.
# Usage: tests/screens/chromium_check.sh [SVG]...   (default: docs/screens/*.svg)
set -eu
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] || set -- docs/screens/*.svg
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium_check: no chromium" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As root (CI) Chromium needs --no-sandbox; its profile and crash files go to $work.
sandbox=""
[ "$(id -u)" = 0 ] && sandbox=--no-sandbox
cat >"$work/check.js" <<'JS'
(function () {
  var texts = document.getElementsByTagName('text'), bad = [];
  for (var i = 0; i < texts.length; i++) {
    var t = texts[i], written = Array.from(t.textContent).length, laid = t.getNumberOfChars();
    var xs = (t.getAttribute('x') || '').trim().split(/\s+/).map(Number);
    var ok = laid === written && xs.length === written;
    for (var k = 0; ok && k < laid; k++) {
      if (Math.abs(t.getStartPositionOfChar(k).x - xs[k]) > 0.01) ok = false;
    }
    if (!ok) bad.push('"' + t.textContent + '" ' + laid + ' of ' + written);
  }
  var out = document.createElementNS('http://www.w3.org/2000/svg', 'desc');
  out.setAttribute('id', 'check');
  out.textContent = 'CHECKED ' + texts.length + ' texts, ' + bad.length + ' broken' +
      (bad.length ? ': ' + bad.join('; ') : '');
  document.documentElement.appendChild(out);
})();
JS
failed=0
for svg in "$@"; do
    copy="$work/$(basename "$svg")"
    # The script goes in before the closing tag, as the picture's last element.
    sed '$d' "$svg" >"$copy"
    { printf '<script><![CDATA[\n'; cat "$work/check.js"; printf ']]></script>\n</svg>\n'; } >>"$copy"
    result=$("$browser" --headless $sandbox --disable-gpu --user-data-dir="$work/profile" \
        --dump-dom "file://$copy" 2>/dev/null | sed -n 's/.*<desc id="check">\([^<]*\)<.*/\1/p' || true)
    case "$result" in
        "CHECKED "*", 0 broken") echo "ok   $svg: ${result#CHECKED }" ;;
        "") echo "FAIL $svg: no result from $browser" >&2; failed=1 ;;
        *) echo "FAIL $svg: ${result#CHECKED }" >&2; failed=1 ;;
    esac
done
exit $failed
