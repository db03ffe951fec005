import { BrandMark } from "../main/brand";

// A sample of the notch with the card that shows when the student's name is called.
export function CardPreview({ name }: { name: string }) {
  const lit = (text: string) => <mark className="rounded bg-amber-200 px-0.5 text-stone-900">{text}</mark>;
  return (
    <figure aria-label="A preview of the notch" className="flex flex-col items-center gap-0 rounded-2xl bg-stone-900 p-4 pt-0">
      <div className="flex w-52 items-center justify-between rounded-b-2xl bg-black px-4 py-1.5 text-xs text-white">
        <span className="flex items-center gap-1.5">
          <BrandMark size={14} />
          <span className="size-1.5 rounded-full bg-amber-400" />
        </span>
        <span className="tabular-nums text-stone-300">31m</span>
      </div>
      <div className="mt-3 w-full max-w-sm rounded-2xl bg-white p-4 text-stone-900 shadow-lg">
        <div className="flex items-baseline justify-between gap-2">
          <p className="text-xs font-medium text-stone-500">{name}, is this set a subspace?</p>
          <span className="text-xs tabular-nums text-stone-400">31:12</span>
        </div>
        <p className="mt-1 text-lg leading-snug font-semibold">No, it doesn’t contain the {lit("zero vector")}.</p>
        <div className="mt-3 rounded-xl bg-stone-100 px-3 py-2 text-sm">
          <p className="text-xs font-semibold text-stone-500">Why</p>
          <ul className="mt-0.5 list-disc pl-4">
            <li>A subspace must contain {lit("0")}</li>
            <li>and stay closed under {lit("adding and scaling")}</li>
          </ul>
        </div>
      </div>
    </figure>
  );
}
