// The page's watch over its own loading: a file that fails, is damaged, or
// sends nothing for 15 seconds is told in plain words, with a way to load
// the page again; while bytes arrive, how far it has come. And the screen's
// room set before the page's first paint (KettochiBoot.reserve(), which the
// page calls once its title is parsed: room.js). The build bundles it into
// a classic script inside index.html's head (minified), so that it is there
// before anything else is asked for.
import { reserve } from './room.js';

(function () {
  'use strict';
  var STALL = 15000;
  var WHAT = { module: 'プログラム本体', font: '画面の文字（フォント）', part: 'ページの部品' };
  var timer = 0;
  var fault = null;
  var stalled = false;
  var finished = false;
  var bytes = {};
  var $ = function (id) { return document.getElementById(id); };
  function show() {
    if (!$('failed')) return;
    var error = fault || (stalled ? { kind: 'stalled' } : null);
    $('failed').hidden = !error;
    // The message in the screen's place.
    document.documentElement.classList.toggle('kettochi-failed', !!error);
    $('loading').hidden = !!error || finished;
    if (!error) return;
    var what = WHAT[error.what] || WHAT.part;
    var say = {
      missing: [what + 'を読み込めませんでした。', 'インターネットにつながっているかを確かめてから、「もう一度読み込む」を押してください。'],
      network: [what + 'を読み込めませんでした。', 'インターネットにつながっているかを確かめてから、「もう一度読み込む」を押してください。'],
      damaged: [what + 'が壊れているか、途中までしか届いていません。', '「もう一度読み込む」を押すと、もう一度取り寄せます。'],
      stalled: ['読み込みが止まっています。15 秒のあいだ、何も届いていません。', '通信が混み合っているか、途切れているようです。しばらく待つか、「もう一度読み込む」を押してください。'],
    }[error.kind] || [what + 'を読み込めませんでした。', '「もう一度読み込む」を押してください。'];
    $('failed-what').textContent = say[0];
    $('failed-do').textContent = say[1];
  }
  function watch() {
    clearTimeout(timer);
    if (finished || fault) return;
    if (stalled) { stalled = false; show(); }
    timer = setTimeout(function () { stalled = true; show(); }, STALL);
  }
  window.KettochiBoot = {
    reserve: reserve,
    arrived: function (name, count, expected) {
      bytes[name] = count;
      watch();
      var total = 0;
      for (var k in bytes) total += bytes[k];
      var far = expected > 0 ? Math.min(99, Math.floor(100 * total / expected)) + ' %' : Math.round(total / 1000) + ' KB';
      if ($('loading') && !fault) $('loading').textContent = '読み込んでいます…（' + far + '）';
    },
    fail: function (error) {
      if (finished) return;
      if (!fault) fault = { what: error && error.what, kind: error && error.kind };
      clearTimeout(timer);
      show();
    },
    done: function () {
      finished = true;
      stalled = false;
      clearTimeout(timer);
      show();
    },
  };
  // A script or a style sheet that fails; each one that arrives is progress.
  window.addEventListener('error', function (e) {
    var t = e.target;
    // (What is preloaded is told by the script that fetches it.)
    if (t && (t.tagName === 'SCRIPT' || (t.tagName === 'LINK' && t.rel === 'stylesheet'))) {
      window.KettochiBoot.fail({ what: 'part', kind: 'missing' });
    }
  }, true);
  window.addEventListener('load', function (e) {
    if (e.target && (e.target.tagName === 'SCRIPT' || e.target.tagName === 'LINK')) watch();
  }, true);
  document.addEventListener('DOMContentLoaded', function () {
    $('reload').addEventListener('click', function () { location.reload(); });
    show();
  });
  watch();
})();
