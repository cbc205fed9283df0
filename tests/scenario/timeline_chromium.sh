#!/usr/bin/env bash
# The boot chart as a person sees it: each profile is booted, its timeline.svg put inline in an
# HTML page and laid out by headless Chromium, and a script in the page measures every label the
# browser drew. Every callback's and hook's row must carry its name (in full) and its duration,
# and no label may reach outside the picture or overlap another. The page writes its verdict
# into the document, which --dump-dom prints.
#
# Usage: timeline_chromium.sh PLATFORM_SIM PROFILE...
# Environment: PD_CHROMIUM (default chromium); PD_CHART_SHOTS=DIR also saves a screenshot of each
# chart there as PROFILE.png.
set -uo pipefail
export LC_ALL=C

tool=$1
shift
chromium=${PD_CHROMIUM:-chromium}
limit=60  # seconds for one browser run

command -v "$chromium" >/dev/null || {
  echo "FAIL: $chromium not found (Debian's chromium package; scripts/install-deps.sh installs it)"
  exit 1
}
[[ -x $tool ]] || { echo "FAIL: missing $tool"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pd-chart.XXXXXX")
trap 'rm -rf "$work"' EXIT

browser() {
  # As root Chromium runs only without its sandbox; its profile stays in the work directory.
  timeout "$limit" "$chromium" --headless --no-sandbox --disable-gpu --disable-dev-shm-usage \
    --no-first-run --no-default-browser-check --hide-scrollbars \
    --user-data-dir="$work/browser" "$@" 2>"$work/browser.log"
}

read -r -d '' measure <<'JS'
(function () {
  const svg = document.querySelector('svg');
  const box = svg.getBoundingClientRect();
  const bad = [];
  const labels = [...svg.querySelectorAll('text')].map(t => ({ text: t.textContent,
                                                             r: t.getBoundingClientRect() }));
  const rows = [...svg.querySelectorAll('g.hook, g.callback')];
  if (svg.querySelectorAll('g.hook').length === 0) bad.push('no hook rows');
  for (const g of rows) {
    const title = g.querySelector('title').textContent;
    const texts = [...g.querySelectorAll('text')];
    if (texts.length < 2) bad.push('row without its name and duration: ' + title);
    for (const t of texts) {
      const r = t.getBoundingClientRect();
      if (r.width < 1 || r.height < 1) bad.push('label not drawn: ' + t.textContent);
    }
    // "List #3 Name: ..." is drawn as "#3 Name"; a callback's "Name (TPL 8): ..." as "Name".
    const hook = title.match(/^\S+ (#\d+ \S+):/);
    const name = hook ? hook[1] : title.replace(/ \(TPL \d+\):.*$/, '');
    if (texts.length > 0 && texts[0].textContent !== name) {
      bad.push('name drawn as "' + texts[0].textContent + '", not "' + name + '"');
    }
  }
  for (const l of labels) {
    const r = l.r;
    if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 ||
        r.bottom > box.bottom + 0.5) {
      bad.push('outside the picture: "' + l.text + '" at ' + [r.left, r.top, r.right,
               r.bottom].map(Math.round).join(','));
    }
  }
  for (let i = 0; i < labels.length; ++i) {
    for (let j = i + 1; j < labels.length; ++j) {
      const a = labels[i].r, b = labels[j].r;
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 0.5 && h > 0.5) bad.push('"' + labels[i].text + '" overlaps "' + labels[j].text + '"');
    }
  }
  document.getElementById('verdict').textContent = bad.length ?
      'FAIL\n' + bad.join('\n') :
      'PASS ' + rows.length + ' rows, ' + labels.length + ' labels in ' +
      Math.round(box.width) + 'x' + Math.round(box.height);
})();
JS

failed=0
for profile in "$@"; do
  name=$(basename "$profile" .toml)
  out=$work/$name
  # A halting profile may end with a non-zero status; the chart is what is tested here.
  "$tool" boot --out "$out" "$profile" >"$work/boot.log" 2>&1
  if [[ ! -s $out/timeline.svg ]]; then
    echo "FAIL $name: the boot wrote no timeline.svg"
    cat "$work/boot.log"
    failed=1
    continue
  fi
  page=$work/$name.html
  {
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">'
    grep -v '^<?xml' "$out/timeline.svg"
    echo '<pre id="verdict">no verdict: the page script did not run</pre>'
    echo "<script>$measure</script></body></html>"
  } >"$page"
  if ! browser --dump-dom "file://$page" >"$work/$name.dom"; then
    echo "FAIL $name: $chromium did not lay out the page within $limit s"
    tail -n 20 "$work/browser.log"
    failed=1
    continue
  fi
  verdict=$(awk '/<pre id="verdict">/ { on = 1 } on { print } on && /<\/pre>/ { exit }' \
    "$work/$name.dom" | sed -e 's/.*<pre id="verdict">//' -e 's/<\/pre>.*//')
  if [[ $verdict == PASS* ]]; then
    echo "ok $name: $verdict"
  else
    echo "FAIL $name: ${verdict:-the browser printed no document}"
    failed=1
  fi
  if [[ -n ${PD_CHART_SHOTS:-} ]]; then
    mkdir -p "$PD_CHART_SHOTS"
    height=$(grep -o -m1 'height="[0-9.]*"' "$out/timeline.svg" | grep -o '[0-9]*' | head -n1)
    browser --screenshot="$PD_CHART_SHOTS/$name.png" --window-size="1280,${height:-800}" \
      "file://$out/timeline.svg" >/dev/null || echo "no screenshot of $name"
  fi
done
exit "$failed"
