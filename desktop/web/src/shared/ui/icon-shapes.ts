import { gearPath, GEAR, sealPath, waveformPath } from "./outlines";

// Line drawings of the named icons on a 24 × 24 grid. `filled` parts take the text colour as fill; `knockout`
// strokes are drawn in the background colour over a filled part.
export type Shape =
  | { path: string; filled?: boolean; knockout?: boolean }
  | { circle: [cx: number, cy: number, r: number]; filled?: boolean }
  | { rect: [x: number, y: number, width: number, height: number, corner: number]; filled?: boolean };

const ring: Shape = { circle: [12, 12, 9] };

export const ICONS = {
  "island.notch": [
    { rect: [2.8, 5, 18.4, 14, 2.8] },
    { path: "M8.4 5 H15.6 V6.8 a1.6 1.6 0 0 1 -1.6 1.6 H10 a1.6 1.6 0 0 1 -1.6 -1.6 Z", filled: true },
  ],
  "island.pill": [{ rect: [2.8, 5, 18.4, 14, 2.8] }, { rect: [7.8, 8.2, 8.4, 2.8, 1.4], filled: true }],
  keyboard: [{ rect: [2, 6, 20, 12, 2] }, { path: "M6 10h.01M10 10h.01M14 10h.01M18 10h.01M7 14h10" }],
  "arrow.clockwise": [{ path: "M20 12a8 8 0 1 1-2.34-5.66L20 8.5M20 4v4.5h-4.5" }],
  "arrow.triangle.2.circlepath": [
    { path: "M4 12a8 8 0 0 1 13.66-5.66L20 8.5M20 4v4.5h-4.5" },
    { path: "M20 12a8 8 0 0 1-13.66 5.66L4 15.5M4 20v-4.5h4.5" },
  ],
  "arrow.up": [{ path: "M12 19V5M6 11l6-6 6 6" }],
  "arrow.up.right": [{ path: "M7 17 17 7M9 7h8v8" }],
  "arrow.up.left.and.arrow.down.right": [{ path: "M4 10V4h6M4 4l6 6M20 14v6h-6M20 20l-6-6" }],
  "arrow.down.right.and.arrow.up.left": [{ path: "M10 4v6H4M10 10 4 4M14 20v-6h6M14 14l6 6" }],
  bolt: [{ path: "M13 2 4 14h7l-1 8 9-12h-7l1-8Z" }],
  "book.closed": [{ path: "M5 19.5V4.5A1.5 1.5 0 0 1 6.5 3H19v15H6.5A1.5 1.5 0 0 0 5 19.5A1.5 1.5 0 0 0 6.5 21H19v-3" }],
  "bubble.left": [{ path: "M4 5h16v11H9l-5 4Z" }],
  calendar: [{ rect: [3, 5, 18, 16, 2] }, { path: "M3 10h18M8 3v4M16 3v4" }],
  "chart.bar": [{ path: "M5 20v-9M12 20V4M19 20v-6" }],
  checkmark: [{ path: "M5 12.5l4.5 4.5L19 7" }],
  "checkmark.circle.fill": [{ circle: [12, 12, 10], filled: true }, { path: "M7.5 12.5l3 3 6-6.5", knockout: true }],
  "checkmark.seal": [{ path: sealPath() }, { path: "M8.5 12l2.5 2.5 4.5-5" }],
  "chevron.down": [{ path: "M6 9l6 6 6-6" }],
  "chevron.left": [{ path: "M15 6l-6 6 6 6" }],
  "chevron.right": [{ path: "M9 6l6 6-6 6" }],
  "chevron.up": [{ path: "M6 15l6-6 6 6" }],
  clock: [ring, { path: "M12 7v5l3 2" }],
  globe: [ring, { path: "M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18" }],
  graduationcap: [{ path: "M2 9l10-5 10 5-10 5Z" }, { path: "M6 11v5c3 2.5 9 2.5 12 0v-5M22 9v6" }],
  cloud: [{ path: "M7 18h10a4 4 0 0 0 .5-7.97A6 6 0 0 0 6 9.5 4.25 4.25 0 0 0 7 18Z" }],
  "doc.on.doc": [{ rect: [8, 8, 12, 13, 2] }, { path: "M16 8V5a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h2" }],
  "exclamationmark.circle": [ring, { path: "M12 7v6M12 16.5v.01" }],
  "exclamationmark.triangle": [{ path: "M12 3 2 20h20Z" }, { path: "M12 9v5M12 17v.01" }],
  eye: [{ path: "M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12Z" }, { circle: [12, 12, 3] }],
  gearshape: [{ path: gearPath() }, { circle: [12, 12, GEAR.hubRadius] }],
  "hand.raised": [
    {
      path: "M8 13V5.5a1.5 1.5 0 0 1 3 0V11M11 5V3.5a1.5 1.5 0 0 1 3 0V11M14 5.5a1.5 1.5 0 0 1 3 0V12M17 8.5a1.5 1.5 0 0 1 3 0V15a7 7 0 0 1-7 7h-1a7 7 0 0 1-5.6-2.8L3.5 16a1.5 1.5 0 0 1 2.4-1.8L8 16",
    },
  ],
  house: [{ path: "M3 11 12 3l9 8M5 9.5V21h14V9.5M10 21v-6h4v6" }],
  "info.circle": [ring, { path: "M12 11v6M12 7.5v.01" }],
  key: [{ circle: [7.5, 15.5, 4.5] }, { path: "M10.7 12.3 20 3M16 7l3 3M14 9l2 2" }],
  "lock.fill": [{ rect: [5, 11, 14, 10, 2], filled: true }, { path: "M8 11V7a4 4 0 0 1 8 0v4" }],
  macwindow: [{ rect: [3, 4, 18, 16, 2] }, { path: "M3 9h18M6 6.5h.01M8.5 6.5h.01" }],
  magnifyingglass: [{ circle: [10.5, 10.5, 6.5] }, { path: "M15.5 15.5 21 21" }],
  "mic.fill": [{ rect: [9, 2, 6, 12, 3], filled: true }, { path: "M5 11a7 7 0 0 0 14 0M12 18v4M8 22h8" }],
  "pause.fill": [
    { rect: [6, 4, 4, 16, 1], filled: true },
    { rect: [14, 4, 4, 16, 1], filled: true },
  ],
  "person.wave.2": [
    { circle: [12, 7, 3.5] },
    { path: "M5.5 21a6.5 6.5 0 0 1 13 0M19 4a6 6 0 0 1 0 7M21.5 2.5a9 9 0 0 1 0 10M5 4a6 6 0 0 0 0 7M2.5 2.5a9 9 0 0 0 0 10" },
  ],
  plus: [{ path: "M12 5v14M5 12h14" }],
  "questionmark.circle": [ring, { path: "M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.6v.6M12 17v.01" }],
  "record.circle": [ring, { circle: [12, 12, 4], filled: true }],
  "rectangle.portrait.and.arrow.right": [{ path: "M14 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h8M10 12h11M17 8l4 4-4 4" }],
  sparkles: [
    { path: "M12 3l1.8 4.7 4.7 1.8-4.7 1.8L12 16l-1.8-4.7-4.7-1.8 4.7-1.8Z" },
    { path: "M19 15l.8 2.2 2.2.8-2.2.8L19 21l-.8-2.2-2.2-.8 2.2-.8Z" },
  ],
  "sparkles.rectangle.stack": [
    { rect: [3, 8, 18, 13, 2] },
    { path: "M6 5h12M8 2h8M12 11l.9 2.1 2.1.9-2.1.9L12 17l-.9-2.1-2.1-.9 2.1-.9Z" },
  ],
  "speaker.wave.2": [{ path: "M4 9h4l5-4v14l-5-4H4Z" }, { path: "M16 9a4 4 0 0 1 0 6M18.5 6.5a7.5 7.5 0 0 1 0 11" }],
  "square.and.pencil": [{ path: "M11 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-5M18 3l3 3-8 8h-3v-3Z" }],
  power: [{ path: "M12 3v8M6.5 6.5a7.5 7.5 0 1 0 11 0" }],
  ellipsis: [
    { circle: [6, 12, 1.6], filled: true },
    { circle: [12, 12, 1.6], filled: true },
    { circle: [18, 12, 1.6], filled: true },
  ],
  square: [{ rect: [6, 6, 12, 12, 1.5] }],
  "square.on.square": [{ rect: [5, 9, 10, 10, 1.5] }, { path: "M9 6.5V6a1 1 0 0 1 1-1h8a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1h-.5" }],
  "stop.fill": [{ rect: [5, 5, 14, 14, 2], filled: true }],
  "text.alignleft": [{ path: "M4 6h16M4 10h10M4 14h16M4 18h10" }],
  tray: [{ path: "M3 13h5l1.5 3h5l1.5-3h5M3 13l3-8h12l3 8v6H3Z" }],
  waveform: [{ path: waveformPath() }],
  "wifi.slash": [{ path: "M2 8.5a15 15 0 0 1 20 0M5 12a10 10 0 0 1 14 0M8.5 15.5a5 5 0 0 1 7 0M12 19v.01M3 3l18 18" }],
  xmark: [{ path: "M6 6l12 12M18 6 6 18" }],
  "xmark.circle.fill": [{ circle: [12, 12, 10], filled: true }, { path: "M9 9l6 6M15 9l-6 6", knockout: true }],
} satisfies Record<string, Shape[]>;

export type IconName = keyof typeof ICONS;
