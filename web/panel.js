// The settings panel, built from the module's schema: it shows the values the saver read, and
// a change in it is kept in localStorage and in the address (so that the address is a link to
// this saver) before the saver starts again with it, as a new saver window.
import { store } from './storage.js';

// The panel and the button that opens it; `onOpen` is called as it opens. build() fills it
// once the module is loaded; `changed` is called after a change is kept.
export function makePanel({ status, hook, onOpen }) {
  const panel = document.getElementById('panel');
  const settingsButton = document.getElementById('settings-button');
  const inputs = new Map();  // setting name -> its input (the colour's under each component)
  let schema = null;
  let parseNumber = null;
  let changed = null;

  function hex(value) {
    return value.toString(16).padStart(2, '0');
  }

  function buildPanel() {
    const fields = panel.querySelector('.fields');
    for (const control of schema.controls) {
      const label = document.createElement('label');
      const input = document.createElement('input');
      const text = document.createElement('span');
      text.textContent = control.label;
      input.title = control.help;
      if (control.kind === 'number') {
        const setting = schema.settings.find((s) => s.name === control.settings[0]);
        input.type = 'number';
        input.min = setting.low;
        input.max = setting.high;
        input.step = 1;
        input.inputMode = 'numeric';
        label.className = 'number';
        label.append(text, input);
      } else if (control.kind === 'color') {
        input.type = 'color';
        label.className = 'color';
        label.append(text, input);
      } else {
        input.type = 'checkbox';
        label.className = 'flag';
        label.append(input, text);
      }
      input.dataset.kind = control.kind;
      input.addEventListener('change', settingsChanged);
      for (const name of control.settings) inputs.set(name, input);
      fields.append(label);
      if (control.kind === 'number') {
        const hint = document.createElement('small');
        hint.textContent = control.help;
        fields.append(hint);
      }
    }
  }

  function showSettings() {
    const values = status.settings;
    for (const control of schema.controls) {
      const input = inputs.get(control.settings[0]);
      if (control.kind === 'number') {
        input.value = String(values[control.settings[0]]);
      } else if (control.kind === 'color') {
        input.value = '#' + control.settings.map((name) => hex(values[name] & 0xff)).join('');
      } else {
        input.checked = values[control.settings[0]] !== 0;
      }
    }
  }

  // The panel's values: a number box holds its value within its range (empty or not a
  // number: the value it had).
  function panelValues() {
    const values = { ...status.settings };
    for (const control of schema.controls) {
      const input = inputs.get(control.settings[0]);
      if (control.kind === 'number') {
        const name = control.settings[0];
        const setting = schema.settings.find((s) => s.name === name);
        const typed = parseNumber(input.value.trim());
        if (typed >= 0) values[name] = Math.min(setting.high, Math.max(setting.low, typed));
      } else if (control.kind === 'color') {
        const rgb = Number.parseInt(input.value.slice(1), 16);
        control.settings.forEach((name, i) => {
          values[name] = (rgb >> (8 * (2 - i))) & 0xff;
        });
      } else {
        values[control.settings[0]] = input.checked ? 1 : 0;
      }
    }
    return values;
  }

  function settingsChanged() {
    const values = panelValues();
    const url = new URL(location.href);
    for (const setting of schema.settings) {
      for (const key of [...url.searchParams.keys()]) {
        if (key.toLowerCase() === setting.name.toLowerCase()) url.searchParams.delete(key);
      }
      url.searchParams.set(setting.name, String(values[setting.name]));
      store(setting.name, values[setting.name]);
    }
    history.replaceState(null, '', url);
    changed();
  }

  function openPanel() {
    if (hook.frozen || document.fullscreenElement) return;
    panel.hidden = false;
    settingsButton.setAttribute('aria-expanded', 'true');
    onOpen();
    const first = panel.querySelector('input');
    if (first) first.focus();
  }
  function closePanel() {
    if (panel.hidden) return;
    panel.hidden = true;
    settingsButton.setAttribute('aria-expanded', 'false');
    if (panel.contains(document.activeElement)) settingsButton.focus();
  }

  settingsButton.addEventListener('click', () => (panel.hidden ? openPanel() : closePanel()));
  panel.addEventListener('submit', (event) => {
    event.preventDefault();
    closePanel();
  });

  return {
    build(module, onChange) {
      ({ schema, parseNumber } = module);
      changed = onChange;
      buildPanel();
    },
    show: showSettings,
    open: openPanel,
    close: closePanel,
    shown: () => !panel.hidden,
  };
}
