import * as Menu from "@radix-ui/react-dropdown-menu";
import clsx from "clsx";
import { useState } from "react";
import type { Clock } from "../shared/logic/clock";
import type { Layout } from "../shared/logic/navigation";
import { closingPopoverClass, useClosingPopover } from "../shared/ui/closing-popover";
import { Icon } from "../shared/ui/icon";

const LAYOUTS: { id: Layout; name: string; fact: string }[] = [
  { id: "full", name: "Full window", fact: "Everything, big" },
  { id: "side", name: "Side panel", fact: "Next to your slides" },
  { id: "mini", name: "Mini window", fact: "Floats on top, in a corner" },
];

// The header's quiet icon buttons.
export const quietIcon = "grid size-8 place-items-center rounded-lg text-stone-500 hover:bg-stone-100 hover:text-stone-900";

function LayoutDrawing({ layout }: { layout: Layout }) {
  return (
    <svg viewBox="0 0 24 16" width={22} height={15} aria-hidden className="text-stone-500">
      <rect x={0.75} y={0.75} width={22.5} height={14.5} rx={2.5} fill="none" stroke="currentColor" strokeWidth={1.5} />
      {layout === "full" && <rect x={3} y={3} width={18} height={10} rx={1} fill="currentColor" opacity={0.5} />}
      {layout === "side" && <rect x={15} y={3} width={6} height={10} rx={1} fill="currentColor" opacity={0.5} />}
      {layout === "mini" && <rect x={15} y={9} width={6} height={4} rx={1} fill="currentColor" opacity={0.5} />}
    </svg>
  );
}

// The header's layout button and its menu of the three layouts, each drawn as it looks.
export function LayoutMenu({ layout, onLayout, clock }: { layout: Layout; onLayout(layout: Layout): void; clock: Clock }) {
  const name = LAYOUTS.find((entry) => entry.id === layout)!.name;
  const [open, setOpen] = useState(false);
  // A choice changes the window at once, so the menu goes without its exit.
  const [chosen, setChosen] = useState(false);
  const { rendered, triggerRef, contentProps } = useClosingPopover(open, { clock, instant: chosen });
  return (
    <Menu.Root
      modal={false}
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) setChosen(false);
      }}
    >
      <Menu.Trigger ref={triggerRef} aria-label={`Layout: ${name}`} title="Change the layout" className={clsx(quietIcon, "w-10")}>
        <LayoutDrawing layout={layout} />
      </Menu.Trigger>
      {rendered && (
        <Menu.Portal forceMount>
          <Menu.Content {...contentProps} align="end" sideOffset={6} className={clsx("z-50 w-64 rounded-xl border border-stone-200 bg-white p-1.5 shadow-lg", closingPopoverClass)}>
            {LAYOUTS.map((entry) => (
              <Menu.Item
                key={entry.id}
                onSelect={() => {
                  setChosen(true);
                  if (entry.id !== layout) onLayout(entry.id);
                }}
                className="flex cursor-default items-center gap-3 rounded-lg px-2.5 py-2 outline-none data-[highlighted]:bg-stone-100"
              >
                <LayoutDrawing layout={entry.id} />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="text-sm font-medium text-stone-900">{entry.name}</span>
                  <span className="text-xs text-stone-500">{entry.fact}</span>
                </span>
                {entry.id === layout && <Icon name="checkmark" size={14} className="text-stone-700" />}
              </Menu.Item>
            ))}
          </Menu.Content>
        </Menu.Portal>
      )}
    </Menu.Root>
  );
}
