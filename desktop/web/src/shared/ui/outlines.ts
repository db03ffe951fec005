// Icon outlines that are computed rather than drawn, on the 24 × 24 icon grid.

const CENTRE = 12;
const fixed = (n: number) => n.toFixed(2);
const polar = (radius: number, degrees: number) => {
  const radians = (degrees * Math.PI) / 180;
  return `${fixed(CENTRE + radius * Math.cos(radians))} ${fixed(CENTRE + radius * Math.sin(radians))}`;
};

export const GEAR = { teeth: 7, outerRadius: 10.4, innerRadius: 7.6, halfToothDegrees: 12, hubRadius: 3.1 } as const;

// Each tooth: out along the tooth's top, down to the inner radius, an arc along the root, back out.
export function gearPath(): string {
  const { teeth, outerRadius, innerRadius, halfToothDegrees } = GEAR;
  const step = 360 / teeth;
  const flank = step / 2 - halfToothDegrees;
  const parts = [`M${polar(outerRadius, -halfToothDegrees)}`];
  for (let k = 0; k < teeth; k++) {
    const base = k * step;
    parts.push(`L${polar(outerRadius, base + halfToothDegrees)}`);
    parts.push(`L${polar(innerRadius, base + flank)}`);
    parts.push(`A${innerRadius} ${innerRadius} 0 0 1 ${polar(innerRadius, base + step - flank)}`);
    parts.push(`L${polar(outerRadius, base + step - halfToothDegrees)}`);
  }
  return parts.join(" ") + " Z";
}

export const SEAL = { scallops: 10, radius: 9.6, controlRadius: 7.4 } as const;

export function sealPath(): string {
  const { scallops, radius, controlRadius } = SEAL;
  const step = 360 / scallops;
  const parts = [`M${polar(radius, -90)}`];
  for (let i = 0; i < scallops; i++) {
    const start = -90 + i * step;
    parts.push(`Q${polar(controlRadius, start + step / 2)} ${polar(radius, start + step)}`);
  }
  return parts.join(" ") + " Z";
}

export const WAVEFORM_BARS = [
  { x: 4, halfHeight: 2.6 },
  { x: 8, halfHeight: 6.4 },
  { x: 12, halfHeight: 9 },
  { x: 16, halfHeight: 5.2 },
  { x: 20, halfHeight: 3 },
] as const;

export function waveformPath(): string {
  return WAVEFORM_BARS.map(({ x, halfHeight }) => `M${x} ${fixed(CENTRE - halfHeight)}V${fixed(CENTRE + halfHeight)}`).join(
    " ",
  );
}
