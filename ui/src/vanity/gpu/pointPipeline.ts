// The point walk on the GPU (extended and raw keys): each lane holds its current affine point
// and offset, tests `steps` consecutive points per dispatch and keeps its place for the next.
import {
  computePass,
  readBackBuffer,
  readMapped,
  storageBuffer,
} from "./buffers";
import type { GpuDevice } from "./device";
import {
  CONFIG_WORDS,
  RESULT_BYTES,
  configWords,
  readRecords,
  type GpuRecord,
} from "./layout";
import {
  POINT_SHADERS,
  compilePipelines,
  loadShaderSource,
  type AssetSource,
} from "./shaders";

export const POINT_WORDS = 26;
export const POINT_MAX_LANES = 256;
const WORKGROUP = 32;

export const POINT_MESSAGES = {
  lanes: "Invalid lane count.",
  masks: "Invalid prefix masks.",
  steps: "Use 1 to 16 steps per GPU batch.",
  notReady: "The GPU search is not initialized.",
} as const;

interface PointBuffers {
  lanes: number;
  points: GPUBuffer;
  config: GPUBuffer;
  results: GPUBuffer;
  readBack: GPUBuffer;
  bindGroup: GPUBindGroup;
  configWords: Uint32Array<ArrayBuffer>;
}

export class GpuSearch {
  private buffers: PointBuffers | null = null;

  private constructor(
    private readonly gpu: GpuDevice,
    private readonly pipeline: GPUComputePipeline,
  ) {}

  get adapterName(): string {
    return this.gpu.adapterName;
  }

  static async create(gpu: GpuDevice, assets: AssetSource): Promise<GpuSearch> {
    gpu.checkHealth();
    const code = await loadShaderSource(assets, POINT_SHADERS);
    const [pipeline] = await compilePipelines(gpu.device, code, "auto", [
      "mine",
    ]);
    gpu.checkHealth();
    return new GpuSearch(gpu, pipeline as GPUComputePipeline);
  }

  /** One lane per 26 words of `points` (x, y, offset, filler), 1..256 lanes. */
  initialize(
    points: Uint32Array<ArrayBuffer>,
    masks: ArrayLike<number>,
    prefixLength: number,
  ): void {
    this.gpu.checkHealth();
    const lanes = points.length / POINT_WORDS;
    if (!Number.isInteger(lanes) || lanes < 1 || lanes > POINT_MAX_LANES)
      throw new Error(POINT_MESSAGES.lanes);
    const config = configWords(
      lanes,
      1,
      masks,
      prefixLength,
      POINT_MESSAGES.masks,
    );
    this.releaseBuffers();
    const { device } = this.gpu;
    const pointBuffer = storageBuffer(device, points.byteLength);
    const configBuffer = storageBuffer(device, CONFIG_WORDS * 4);
    const results = storageBuffer(
      device,
      lanes * RESULT_BYTES,
      GPUBufferUsage.COPY_SRC,
    );
    const readBack = readBackBuffer(device, lanes * RESULT_BYTES);
    device.queue.writeBuffer(pointBuffer, 0, points);
    const bindGroup = device.createBindGroup({
      layout: this.pipeline.getBindGroupLayout(0),
      entries: [pointBuffer, configBuffer, results].map((buffer, binding) => ({
        binding,
        resource: { buffer },
      })),
    });
    this.buffers = {
      lanes,
      points: pointBuffer,
      config: configBuffer,
      results,
      readBack,
      bindGroup,
      configWords: config,
    };
  }

  /** Lowers the number of lanes the next dispatches run (config word 0). */
  setActiveLanes(count: number): void {
    if (
      !this.buffers ||
      !Number.isInteger(count) ||
      count < 1 ||
      count > this.buffers.lanes
    )
      throw new Error(POINT_MESSAGES.lanes);
    this.buffers.configWords[0] = count;
  }

  /** Tests `steps` points per lane; one record per lane (inactive lanes keep old records). */
  async dispatch(steps: number): Promise<GpuRecord[]> {
    this.gpu.checkHealth();
    if (!Number.isInteger(steps) || steps < 1 || steps > 16)
      throw new Error(POINT_MESSAGES.steps);
    const b = this.buffers;
    if (!b) throw new Error(POINT_MESSAGES.notReady);
    b.configWords[1] = steps;
    const { device } = this.gpu;
    device.queue.writeBuffer(b.config, 0, b.configWords);
    const encoder = device.createCommandEncoder();
    computePass(
      encoder,
      this.pipeline,
      b.bindGroup,
      Math.ceil(b.lanes / WORKGROUP),
    );
    const bytes = b.lanes * RESULT_BYTES;
    encoder.copyBufferToBuffer(b.results, 0, b.readBack, 0, bytes);
    device.queue.submit([encoder.finish()]);
    const words = await readMapped(b.readBack, bytes);
    this.gpu.checkHealth();
    return readRecords(words, b.lanes);
  }

  releaseBuffers(): void {
    const b = this.buffers;
    this.buffers = null;
    if (!b) return;
    for (const buffer of [b.points, b.config, b.results, b.readBack])
      buffer.destroy();
  }

  destroy(): void {
    this.releaseBuffers();
    this.gpu.destroy();
  }
}
