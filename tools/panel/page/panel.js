'use strict';
// The control panel: what the server offers (GET /api/catalog), its status
// twice a second, the output controls, the live strip (server-sent events)
// and the sequences. Every value is checked by the server, with orvoctl's
// own messages.
(function () {
  const $ = (id) => document.getElementById(id);
  const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`);
  let catalog = null;
  let playing = false;
  let checkTimer = null;

  async function call(path, body) {
    const init = body === undefined ? { method: 'POST' }
      : { method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: typeof body === 'string' ? body : JSON.stringify(body) };
    const response = await fetch(path, init);
    return response.json();
  }

  function testId(name) { return name.replace(/^--/, '').replace(/_/g, '-'); }

  // The picked source as {kind, name, entry}.
  function picked() {
    const [kind, name] = $('source').value.split(':');
    const list = { function: catalog.functions, rhythm: catalog.rhythms }[kind];
    return { kind, name, entry: list ? list.find((e) => e.name === name) : null };
  }

  function fillSources() {
    const select = $('source');
    const group = (label, kind, items) => {
      if (!items.length) return;
      const g = document.createElement('optgroup');
      g.label = label;
      for (const item of items) g.append(new Option(item.label || item.name, `${kind}:${item.name}`));
      select.append(g);
    };
    group('Output functions', 'function', catalog.functions.filter((f) => !f.standard));
    group('Standard waveforms', 'function', catalog.functions.filter((f) => f.standard));
    group('Rhythms', 'rhythm', catalog.rhythms);
    group('Recordings', 'recording', catalog.recordings.map((name) => ({ name })));
    select.value = 'function:ecg';
  }

  function field(option, defaultValue) {
    const div = document.createElement('div');
    div.className = 'field';
    const id = `opt-${testId(option.name)}`;
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = option.name.replace(/^--/, '') + ' ';
    const range = document.createElement('span');
    range.className = 'range';
    range.textContent = option.kind === 'flag' ? '' : `(${option.range || ''})`;
    label.append(range);
    let input;
    if (option.kind === 'choice') {
      input = document.createElement('select');
      input.append(new Option('–', ''));
      for (const word of option.choices) input.append(new Option(word, word));
    } else if (option.kind === 'flag') {
      input = document.createElement('input');
      input.type = 'checkbox';
    } else {
      input = document.createElement('input');
      input.type = 'text';
      input.inputMode = 'decimal';
      if (defaultValue !== undefined) input.placeholder = defaultValue;
    }
    input.id = id;
    input.name = option.name;
    input.title = option.help || '';
    input.dataset.testid = testId(option.name);
    input.addEventListener(option.kind === 'flag' || option.kind === 'choice' ? 'change' : 'input', changed);
    div.append(label, input);
    return div;
  }

  function fillParameters() {
    const form = $('parameters');
    form.replaceChildren();
    const { kind, entry, name } = picked();
    let description = '';
    if (kind === 'function') {
      description = entry.description;
      for (const group of catalog.groups) {
        const names = group.options.filter((o) => entry.options.includes(o));
        if (!names.length) continue;
        const set = document.createElement('fieldset');
        const legend = document.createElement('legend');
        legend.textContent = group.title;
        set.append(legend);
        for (const o of names) set.append(field(catalog.options[o], catalog.options[o].default));
        form.append(set);
      }
    } else if (kind === 'rhythm') {
      description = entry.description;
      for (const s of catalog.rhythmSettings) {
        if (entry.defaults[s.name] === undefined) continue;
        form.append(field({ ...s, kind: 'real' }, entry.defaults[s.name]));
      }
    } else {
      description = `recording ${name}, played in a loop`;
      for (const o of catalog.recordingOptions) form.append(field(o));
    }
    byTestId('description').textContent = description;
    showMessage('');
  }

  function request() {
    const { kind, name } = picked();
    const options = {};
    for (const input of $('parameters').elements) {
      if (!input.name) continue;
      if (input.type === 'checkbox') { if (input.checked) options[input.name] = ''; }
      else if (input.value.trim() !== '') options[input.name] = input.value.trim();
    }
    return { kind, name, options };
  }

  function showMessage(text, ok) {
    const message = byTestId('message');
    message.textContent = text;
    message.classList.toggle('ok', !!ok);
  }

  // A value is checked as soon as it is typed; while playing, a value that
  // passes is applied at once.
  function changed(event) {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(async () => {
      const body = request();
      const answer = await call(playing ? '/api/play' : '/api/check', body);
      for (const input of $('parameters').elements) input.classList.remove('refused');
      if (!answer.ok) {
        if (event && event.target) event.target.classList.add('refused');
        showMessage(answer.message);
      } else {
        showMessage(playing ? `playing ${answer.playing}` : '', true);
      }
    }, 250);
  }

  async function play() {
    clearTimeout(checkTimer);
    const answer = await call('/api/play', request());
    for (const input of $('parameters').elements) input.classList.remove('refused');
    if (answer.ok) { playing = true; showMessage(`playing ${answer.playing}`, true); }
    else showMessage(answer.message);
    refresh();
  }

  async function stop() {
    await call('/api/stop');
    playing = false;
    showMessage('stopped', true);
    refresh();
  }

  function showDevice(d) {
    const status = byTestId('status');
    status.textContent = d.connected ? `connected: ${d.serialNumber}` : 'not connected';
    status.className = `status ${d.connected ? 'connected' : 'lost'}`;
    byTestId('device-port').textContent = d.port;
    byTestId('serial').textContent = d.serialNumber;
    byTestId('model').textContent = d.model || '–';
    byTestId('hardware').textContent = d.hardware ? d.hardware.join(' ') : '–';
    byTestId('library').textContent = `liborvo ${d.library}`;
    byTestId('tables').textContent = d.standInTables ? 'stand-ins (not the published data)' : 'published data';
    byTestId('playing').textContent = d.playing || 'nothing';
    byTestId('samples-played').textContent = d.samplesPlayed.toLocaleString('en');
    byTestId('samples-missed').textContent = d.stripMissed.toLocaleString('en');
    byTestId('late-requests').textContent = d.lateRequests.toLocaleString('en');
    byTestId('ring-underruns').textContent = d.ringUnderruns.toLocaleString('en');
    byTestId('device-note').textContent = d.note;
    playing = !!d.playing;
  }

  function showSequence(s) {
    const progress = byTestId('progress');
    progress.value = s.total > 0 ? Math.min(1, s.seconds / s.total) : 0;
    let text = '';
    if (s.running) text = `running ${s.name}: step ${s.step + 1} of ${s.steps}, ${s.seconds.toFixed(1)} of ${s.total.toFixed(1)} s`;
    else if (s.outcome) text = `${s.name}: ${s.outcome} (${s.seconds.toFixed(1)} s played)`;
    const status = byTestId('sequence-status');
    status.textContent = text;
    status.className = `message ${s.running || s.outcome === 'done' ? 'ok' : ''}`;
    const report = byTestId('report');
    report.hidden = !s.report;
    if (s.report) report.href = s.report;
    $('run').disabled = s.running;
  }

  async function refresh() {
    try {
      const status = await (await fetch('/api/status')).json();
      showDevice(status.device);
      showSequence(status.sequence);
    } catch (e) {
      byTestId('status').textContent = 'the panel does not answer';
      byTestId('status').className = 'status lost';
    }
  }

  function fillSequences() {
    const select = $('sequence');
    for (const s of catalog.sequences)
      select.append(new Option(`${s.name} (${Math.round(s.seconds)} s)`, s.file));
    select.addEventListener('change', describeSequence);
    describeSequence();
  }

  function describeSequence() {
    const s = catalog.sequences.find((e) => e.file === $('sequence').value);
    byTestId('sequence-description').textContent = s ? s.description : '';
  }

  async function upload() {
    const file = $('sequence-file').files[0];
    if (!file) return;
    const answer = await call('/api/sequence/upload', await file.text());
    const status = byTestId('sequence-status');
    if (!answer.ok) { status.textContent = answer.message; status.className = 'message'; return; }
    const select = $('sequence');
    let option = select.querySelector('option[value=""]');
    if (!option) { option = new Option('', ''); select.prepend(option); }
    option.textContent = `uploaded: ${answer.sequence.name} (${Math.round(answer.sequence.seconds)} s)`;
    select.value = '';
    byTestId('sequence-description').textContent = answer.sequence.description;
  }

  async function run() {
    const answer = await call('/api/sequence/run', { file: $('sequence').value });
    if (!answer.ok) {
      byTestId('sequence-status').textContent = answer.message;
      byTestId('sequence-status').className = 'message';
    }
    refresh();
  }

  function listen(strip) {
    const events = new EventSource('/api/strip');
    events.addEventListener('strip', (e) => strip.add(JSON.parse(e.data)));
    setInterval(() => {
      const s = strip.stats;
      byTestId('strip-figures').textContent =
        `${s.blocks} blocks, ${s.skipped} skipped; ${s.frames} frames drawn`;
    }, 1000);
  }

  async function start() {
    catalog = await (await fetch('/api/catalog')).json();
    fillSources();
    fillParameters();
    fillSequences();
    $('source').addEventListener('change', fillParameters);
    $('play').addEventListener('click', play);
    $('stop').addEventListener('click', stop);
    $('run').addEventListener('click', run);
    $('run-stop').addEventListener('click', () => call('/api/sequence/stop').then(refresh));
    $('sequence-file').addEventListener('change', upload);
    const strip = new window.OrvoStrip($('strip'));
    window.orvoStrip = strip; // for tests and users' own automation
    $('freeze').addEventListener('click', () => {
      const frozen = $('freeze').getAttribute('aria-pressed') !== 'true';
      $('freeze').setAttribute('aria-pressed', String(frozen));
      $('freeze').textContent = frozen ? 'Frozen' : 'Freeze';
      strip.setFrozen(frozen);
    });
    listen(strip);
    refresh();
    setInterval(refresh, 500);
  }

  start();
})();
