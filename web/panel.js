// The settings panel, built from the module's schema: it shows the values the saver read, and
// a change in it is kept in localStorage and in the address (so that the address is a link to
// this saver) before the saver starts again with it, as a new saver window. The numbers are
// sliders, as on the XScreenSaver panel; beside the saver's settings it holds the page's own,
// the pixels it draws at (storage.js). The schema says which settings there are, in which
// order and range; their texts are the page language's, under each option's name
// (setting.NAME.label and so on in lang/TAG.js).
import { pixelsSetting, store } from './storage.js';

// The panel and the button that opens it; `onOpen` is called as it opens. build() fills it
// once the module is loaded; `changed` is called after a change of the saver's settings is
// kept, `pixelsChanged` after a change of the pixels.
export function makePanel({ status, hook, language, onOpen }) {
  const panel = document.getElementById('panel');
  const settingsButton = document.getElementById('settings-button');
  const inputs = new Map();  // setting name -> its input (the colour's under each component)
  let schema = null;
  let changed = null;
  let pixelsChanged = null;
  let pixelsInput = null;

  const hex = (value) => value.toString(16).padStart(2, '0');
  const settingOf = (control) => schema.settings.find((s) => s.name === control.settings[0]);

  // A slider's position for a value, and the value at a position: an inverted slider runs
  // from its high end on the left to its low end on the right (a period: right is faster). A
  // value outside the slider's range (a link's, or one typed on a command line) sits at the
  // nearer end and is kept until the slider moves.
  const position = (control, value) => {
    const held = Math.min(control.sliderHigh, Math.max(control.sliderLow, value));
    return control.inverted ? control.sliderLow + control.sliderHigh - held : held;
  };
  const valueAt = (control, at) => (control.inverted ? control.sliderLow + control.sliderHigh - at : at);

  const text = (control, part, values) => language.text(`setting.${control.name}.${part}`, values);
  // What a screen reader says for a slider's value, and what the panel shows beside it.
  const valueText = (control, value) =>
    control.inverted ? text(control, 'value', { value: language.number(value) }) : language.number(value);

  function hint(content) {
    const small = document.createElement('small');
    small.textContent = content;
    return small;
  }

  function buildPanel() {
    const fields = panel.querySelector('.fields');
    for (const control of schema.controls) {
      const label = document.createElement('label');
      const input = document.createElement('input');
      const name = document.createElement('span');
      name.textContent = text(control, 'label');
      input.title = text(control, 'help');
      input.dataset.kind = control.kind;
      if (control.kind === 'number') {
        input.type = 'range';
        input.min = control.sliderLow;
        input.max = control.sliderHigh;
        input.step = 1;
        label.className = 'number';
        const ends = document.createElement('span');
        ends.className = 'ends';
        const low = document.createElement('span');
        const high = document.createElement('span');
        low.textContent = text(control, 'low');
        high.textContent = text(control, 'high');
        low.setAttribute('aria-hidden', 'true');
        high.setAttribute('aria-hidden', 'true');
        ends.append(low, input, high);
        // A count is shown beside its name; a speed is seen.
        if (!control.inverted) {
          const shown = document.createElement('output');
          shown.setAttribute('aria-hidden', 'true');
          name.append(' ', shown);
        }
        label.append(name, ends);
        input.addEventListener('input', () => showNumber(control, valueAt(control, Number(input.value))));
      } else if (control.kind === 'color') {
        input.type = 'color';
        label.className = 'color';
        label.append(name, input);
      } else {
        input.type = 'checkbox';
        label.className = 'flag';
        label.append(input, name);
      }
      input.addEventListener('change', () => settingsChanged(control));
      for (const name of control.settings) inputs.set(name, input);
      fields.append(label);
      if (control.kind !== 'flag') fields.append(hint(input.title));
    }

    const label = document.createElement('label');
    label.className = 'flag';
    pixelsInput = document.createElement('input');
    pixelsInput.type = 'checkbox';
    pixelsInput.id = 'device-pixels';
    const name = document.createElement('span');
    name.textContent = language.text('setting.pixels.label');
    label.append(pixelsInput, name);
    const help = hint(language.text('setting.pixels.help'));
    help.id = 'device-pixels-help';
    pixelsInput.setAttribute('aria-describedby', help.id);
    pixelsInput.addEventListener('change', () => {
      const value = pixelsInput.checked ? 'device' : 'scaled';
      const url = new URL(location.href);
      for (const key of [...url.searchParams.keys()]) {
        if (key.toLowerCase() === 'pixels') url.searchParams.delete(key);
      }
      url.searchParams.set('pixels', value);
      history.replaceState(null, '', url);
      store('pixels', value);
      pixelsChanged();
    });
    fields.append(label, help);
  }

  function showNumber(control, value) {
    const input = inputs.get(control.settings[0]);
    const shown = input.closest('label').querySelector('output');
    if (shown) shown.value = language.number(value);
    input.setAttribute('aria-valuetext', valueText(control, value));
  }

  function showSettings() {
    const values = status.settings;
    for (const control of schema.controls) {
      const input = inputs.get(control.settings[0]);
      const value = values[control.settings[0]];
      if (control.kind === 'number') {
        input.value = String(position(control, value));
        showNumber(control, value);
      } else if (control.kind === 'color') {
        input.value = '#' + control.settings.map((name) => hex(values[name] & 0xff)).join('');
      } else {
        input.checked = value !== 0;
      }
    }
    pixelsInput.checked = pixelsSetting() === 'device';
  }

  // The values as read, with those of the control that changed taken from the panel: a
  // slider's value stays as it was (a link's 30000 ms) unless it was the slider moved.
  function panelValues(control) {
    const values = { ...status.settings };
    const input = inputs.get(control.settings[0]);
    if (control.kind === 'number') {
      const setting = settingOf(control);
      const value = valueAt(control, Number(input.value));
      values[setting.name] = Math.min(setting.high, Math.max(setting.low, value));
    } else if (control.kind === 'color') {
      const rgb = Number.parseInt(input.value.slice(1), 16);
      control.settings.forEach((name, i) => {
        values[name] = (rgb >> (8 * (2 - i))) & 0xff;
      });
    } else {
      values[control.settings[0]] = input.checked ? 1 : 0;
    }
    return values;
  }

  function settingsChanged(control) {
    const values = panelValues(control);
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
    build(module, onChange, onPixelsChange) {
      ({ schema } = module);
      changed = onChange;
      pixelsChanged = onPixelsChange;
      buildPanel();
    },
    show: showSettings,
    open: openPanel,
    close: closePanel,
    shown: () => !panel.hidden,
  };
}
